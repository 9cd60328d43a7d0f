/*
 * Builds the JSON sent to the engine when a task starts. extraFrom() freezes the configuration as
 * JSON bytes, and toRequest() later embeds those bytes beside the task's own fields under the id
 * it is given.
 */
#include "drawing_task.h"

#include <QRandomGenerator>
#include <nlohmann/json.hpp>

#include "ojson.h"
#include "services/app_config.h"

namespace kovela {

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

OJson textList(const QStringList& names) {
    OJson list = OJson::array();
    for (const QString& n : names) list.push_back(utf8(n));
    return list;
}

// Null when empty, the name itself when one, the list otherwise.
OJson selection(const QStringList& names) {
    // The reader gets three different JSON shapes, so one name must stay a plain text and not
    // become a list of one.
    if (names.isEmpty()) return nullptr;
    if (names.size() == 1) return utf8(names.constFirst());
    return textList(names);
}

}  // namespace

QByteArray DrawingTask::extraFrom(const AppConfig& c) {
    OJson o = OJson::object();
    o["oda_path"] = utf8(c.odaPath);
    o["oda_version"] = utf8(c.odaVersion);
    o["oda_timeout"] = c.odaTimeout;
    o["oda_retries"] = c.odaRetries;
    o["concurrency"] = c.concurrency;
    o["corrupted_policy"] = utf8(c.corruptedPolicy);
    o["hash_cache"] = c.hashCache;
    o["bom_per_file_sheet"] = c.bomPerFileSheet;
    o["ocr_scale"] = c.ocrScale;
    o["ocr_lang"] = utf8(c.ocrLang);
    o["ocr_denoise"] = c.ocrDenoise;
    // The setting is inverted here: automatic clean-up switched on means that temporary files are
    // not kept.
    o["ocr_keep_temp"] = !c.ocrAutoCleanup;
    o["after_task"] = c.afterTask.toJson();
    return QByteArray::fromStdString(o.dump());
}

QByteArray DrawingTask::toRequest(const QString& taskId) const {
    OJson o = OJson::object();
    o["task_id"] = utf8(taskId);
    o["task_name"] = utf8(taskName);
    o["files"] = textList(files);
    o["output_path"] = utf8(outputPath);
    o["source_type"] = utf8(sourceType);
    o["parsing_mode"] = utf8(parsingMode);
    o["enable_bom"] = enableBom;
    o["title_bar_template"] = selection(titleBarTemplate);
    o["dxf_bom_template"] = selection(dxfBomTemplate);
    o["pdf_bom_template"] = selection(pdfBomTemplate);
    o["ocr_template"] = selection(ocrTemplate);
    // Parsed so that it nests as an object and not as quoted text. The bytes must be valid JSON,
    // as parse() throws otherwise, even for empty bytes.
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
