#include "drawing_task.h"

#include <QRandomGenerator>
#include <nlohmann/json.hpp>

#include "converter_settings.h"
#include "json_read.h"
#include "ojson.h"
#include "services/app_config.h"

namespace kovela {

namespace {

OJson namesJson(const QStringList& names) {
    OJson list = OJson::array();
    for (const QString& n : names) list.push_back(json::utf8(n));
    return list;
}

// Null when empty, the name itself when one, the list otherwise.
OJson selection(const QStringList& names) {
    if (names.isEmpty()) return nullptr;
    if (names.size() == 1) return json::utf8(names.constFirst());
    return namesJson(names);
}

}  // namespace

QByteArray DrawingTask::extraFrom(const AppConfig& c) {
    OJson o = OJson::object();
    ConverterSettings::fromConfig(c).addTo(o);
    o["oda_retries"] = c.odaRetries;
    o["concurrency"] = c.concurrency;
    o["corrupted_policy"] = json::utf8(c.corruptedPolicy);
    o["hash_cache"] = c.hashCache;
    o["bom_per_file_sheet"] = c.bomPerFileSheet;
    o["ocr_scale"] = c.ocrScale;
    o["ocr_lang"] = json::utf8(c.ocrLang);
    o["ocr_denoise"] = c.ocrDenoise;
    o["ocr_keep_temp"] = !c.ocrAutoCleanup;
    o["after_task"] = c.afterTask.toJson();
    return QByteArray::fromStdString(o.dump());
}

QByteArray DrawingTask::toRequest(const QString& taskId) const {
    OJson o = OJson::object();
    o["task_id"] = json::utf8(taskId);
    o["task_name"] = json::utf8(taskName);
    o["files"] = namesJson(files);
    o["output_path"] = json::utf8(outputPath);
    o["source_type"] = json::utf8(sourceType);
    o["parsing_mode"] = json::utf8(parsingMode);
    o["enable_bom"] = enableBom;
    o["title_bar_template"] = selection(titleBarTemplate);
    o["dxf_bom_template"] = selection(dxfBomTemplate);
    o["pdf_bom_template"] = selection(pdfBomTemplate);
    o["ocr_template"] = selection(ocrTemplate);
    o["extra"] = OJson::parse(extra.constBegin(), extra.constEnd());
    return QByteArray::fromStdString(o.dump());
}

QString randTaskId() {
    static const char digits[] = "0123456789abcdef";
    QString id;
    id.reserve(16);
    // bounded(16) gives 0 to 15, so the terminating null of digits is never picked. Sixteen hex
    // digits make 64 random bits.
    for (int i = 0; i < 16; ++i) id += QLatin1Char(digits[QRandomGenerator::global()->bounded(16)]);
    return id;
}

}  // namespace kovela
