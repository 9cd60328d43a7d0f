#pragma once
// What the engine's replies mean to the client. Each reader takes the reply
// object of one operation and keeps the engine's leniency: a member that is
// missing or null takes its default; a member of the wrong kind either takes
// its default too or, where the caller cannot go on without it, throws
// JsonTypeError.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "parsing_result.h"

namespace kovela {

// The answer of an operation that writes files: "success" (only the literal
// true counts), "error", and where the files went.
struct OpResult {
    bool success = false;
    std::optional<QString> error;      // "error" in its text form; none when missing or null
    std::optional<QString> path;       // "path" in its text form; none when missing or null
    std::optional<QStringList> paths;  // "paths" when it is a list (entries in text form)

    static OpResult fromJson(const OJson& reply);
};

// GET /api/health: only the swap flag is read.
struct HealthInfo {
    std::optional<bool> swapEnabled;  // "memory"."swap_enabled" when it is a boolean

    static HealthInfo fromJson(const OJson& reply);
};

// GET /api/task/progress/<id>.
struct TaskProgress {
    std::optional<double> percent;  // "progress"; none when missing or null
    QString message;                // "message"; must be text
    QString status;                 // "status" in its text form

    static TaskProgress fromJson(const OJson& reply);
};

// POST /api/task/validate.
struct ValidationResult {
    bool success = false;
    QList<ParsingRecord> records;
    QString warnings = QStringLiteral("0");  // the warning count as the engine wrote it
    std::optional<QString> error;            // "error" when it is text

    static ValidationResult fromJson(const OJson& reply);
};

// POST /api/sample_files.
struct SampleFiles {
    bool success = false;
    QString error;      // "error" in its text form
    QStringList files;  // "files"; must be a list

    static SampleFiles fromJson(const OJson& reply);
};

// POST /api/drawing/preview: the size of each page in PDF points.
struct PdfPageSize {
    double width = 0;
    double height = 0;
};
struct PdfPages {
    QList<PdfPageSize> pages;

    // The size of one page; zero for a page the engine did not list.
    PdfPageSize page(int index) const;
    static PdfPages fromJson(const OJson& reply);
};

// POST /api/drawing/region_texts: the labelled values found in a drawing
// region and its texts.
struct RegionTexts {
    OrderedTextMap fields;  // label → value in its text form, in reply order
    QStringList texts;      // every text in its text form, in reply order

    static RegionTexts fromJson(const OJson& reply);
};

// What the engine tried on a page region that gave no text.
struct RegionDiagnosis {
    QString vectorWords;  // "vec" in its text form, "0" when missing
    bool ocrRan = false;  // "ocr" is the literal true
    QString ocrWords;     // "ocr_words" in its text form, "0" when missing
    QStringList logs;     // "logs" in their text form
};

// POST /api/preview/region_texts: the texts of a page region.
struct PageRegionTexts {
    QStringList texts;
    std::optional<RegionDiagnosis> debug;  // when "debug" is an object

    static PageRegionTexts fromJson(const OJson& reply);
};

// Any JSON value in its text form: text as is, numbers in their shortest
// round-trip form, true/false, lists and objects as compact JSON, null as `def`.
QString jsonValueText(const OJson& value, const QString& def = {});
// The same, but none for null.
std::optional<QString> optionalValueText(const OJson& value);

}  // namespace kovela
