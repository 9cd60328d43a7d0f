#pragma once
// Result records as read from the engine. Reading is lenient: a missing key
// gives the default; a present key of the wrong kind throws JsonTypeError.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "ojson.h"

namespace kovela {

// Text pairs in reply order.
using OrderedTextMap = QList<QPair<QString, QString>>;

// Below this a confidence counts as low, for records and BOM rows alike.
inline constexpr double kLowConfidenceThreshold = 0.6;
inline bool isLowConfidence(double confidence) { return confidence < kLowConfidenceThreshold; }

struct BomRecord {
    QString seq;
    OrderedTextMap extra;
    double confidence = 0;
    QStringList warnings;

    static BomRecord fromJson(const OJson& o);
};

struct ParsingRecord {
    QString file;
    QString fileName;
    QString layout;
    OrderedTextMap fields;
    double confidence = 0;
    QString status = QStringLiteral("success");
    QStringList warnings;
    QList<BomRecord> bom;
    std::optional<QList<double>> highlight;
    // Where each title-block value was read, by field name, in the frame of `highlight`.
    QList<QPair<QString, QList<double>>> fieldBoxes;
    QString source = QStringLiteral("cad");
    int pageIndex = 0;
    QString usedTemplate;
    QString usedBomTemplate;
    QString failReason;
    double elapsedSec = 0;
    double parsedAt = 0;
    // The path the task was given, when after-task actions renamed or moved the file since.
    QString originalFile;

    // The path the task list knows the file by.
    const QString& taskPath() const { return originalFile.isEmpty() ? file : originalFile; }

    static ParsingRecord fromJson(const OJson& o);
    static QList<ParsingRecord> listFromJson(const OJson& reply, const char* key = "records");
    QString field(const QString& name) const;
    // The box of one field's value; none when the engine gave none.
    std::optional<QList<double>> fieldBox(const QString& name) const;
    bool hasWarning() const;
    bool lowConfidence() const { return isLowConfidence(confidence); }
    QString elapsedText() const;
    QString parsedAtText() const;
};

struct DrawingResultData {
    bool success = false;
    QString error;
    QString outputPath;
    qint64 fileCount = 0;
    qint64 successCount = 0;
    qint64 failCount = 0;
    double elapsedSec = 0;

    static DrawingResultData fromJson(const OJson& o);
    QString elapsedText() const;
};

// "75 s" -> "1 分 15 秒" etc.; shared by records and summaries.
QString durationText(double seconds);

}  // namespace kovela
