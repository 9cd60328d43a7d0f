#pragma once
#include <QByteArray>
#include <QStringList>

namespace kovela {

struct AppConfig;

// One task request, turned into the body of POST /api/drawing/start.
struct DrawingTask {
    QStringList files;
    QString outputPath;
    QString taskName;
    QString sourceType = QStringLiteral("auto");
    QString parsingMode = QStringLiteral("attribute_block");
    bool enableBom = false;
    QStringList titleBarTemplate, dxfBomTemplate, pdfBomTemplate, ocrTemplate;
    QByteArray extra = "{}";  // JSON text, keys in their fixed order

    // The engine options of a task, from the configuration.
    static QByteArray extraFrom(const AppConfig& config);
    QByteArray toRequest(const QString& taskId) const;
};

// 16 random lower-case hexadecimal digits.
QString randTaskId();

}  // namespace kovela
