#include "drawing_task.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include "ordered_json.h"
#include "services/app_config.h"

namespace kovela {

namespace {
// Null when empty, the name itself when one, the list otherwise.
QJsonValue selection(const QStringList& names) {
    if (names.isEmpty()) return QJsonValue(QJsonValue::Null);
    if (names.size() == 1) return names.constFirst();
    return QJsonArray::fromStringList(names);
}
}  // namespace

QByteArray DrawingTask::extraFrom(const AppConfig& c) {
    return OrderedJson()
        .add(QStringLiteral("oda_path"), c.odaPath)
        .add(QStringLiteral("oda_version"), c.odaVersion)
        .add(QStringLiteral("oda_timeout"), c.odaTimeout)
        .add(QStringLiteral("oda_retries"), c.odaRetries)
        .add(QStringLiteral("concurrency"), c.concurrency)
        .add(QStringLiteral("corrupted_policy"), c.corruptedPolicy)
        .add(QStringLiteral("hash_cache"), c.hashCache)
        .add(QStringLiteral("bom_per_file_sheet"), c.bomPerFileSheet)
        .addReal(QStringLiteral("ocr_scale"), c.ocrScale)
        .add(QStringLiteral("ocr_lang"), c.ocrLang)
        .add(QStringLiteral("ocr_denoise"), c.ocrDenoise)
        .add(QStringLiteral("ocr_keep_temp"), !c.ocrAutoCleanup)
        .add(QStringLiteral("after_task"), c.afterTask)
        .text();
}

QByteArray DrawingTask::toRequest(const QString& taskId) const {
    return OrderedJson()
        .add(QStringLiteral("task_id"), taskId)
        .add(QStringLiteral("task_name"), taskName)
        .add(QStringLiteral("files"), QJsonArray::fromStringList(files))
        .add(QStringLiteral("output_path"), outputPath)
        .add(QStringLiteral("source_type"), sourceType)
        .add(QStringLiteral("parsing_mode"), parsingMode)
        .add(QStringLiteral("enable_bom"), enableBom)
        .add(QStringLiteral("title_bar_template"), selection(titleBarTemplate))
        .add(QStringLiteral("dxf_bom_template"), selection(dxfBomTemplate))
        .add(QStringLiteral("pdf_bom_template"), selection(pdfBomTemplate))
        .add(QStringLiteral("ocr_template"), selection(ocrTemplate))
        .addRaw(QStringLiteral("extra"), extra)
        .text();
}

QString randTaskId() {
    static const char digits[] = "0123456789abcdef";
    QString id;
    id.reserve(16);
    for (int i = 0; i < 16; ++i) id += QLatin1Char(digits[QRandomGenerator::global()->bounded(16)]);
    return id;
}

}  // namespace kovela
