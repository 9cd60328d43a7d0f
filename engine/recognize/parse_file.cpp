/*
 * Chooses a reader by file extension and returns its records stamped with timing. Control runs
 * from parseFile through dispatch to parseDxf or the PDF parser; a DWG is first converted and then
 * takes the same DXF route. Refusals such as an unknown extension come back as one failed record,
 * while exceptions escaping a reader are caught in parseFile and become one as well. Timing is
 * added last, so failed records carry it too.
 */
#include "recognize/parse_file.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "recognize/oda_converter.h"
#include "recognize/path_utf8.h"
#include "recognize/sheet_recognizer.h"

#if defined(KOVELA_HAVE_DXF)
#include "dxf/dxf_reader.h"
#endif
#if defined(KOVELA_HAVE_PDF) && __has_include("pdf/pdf_parse.h")
#include "pdf/pdf_parse.h"
// Defined only when the build switch is on and the header is present; dispatch tests this macro,
// so either one missing gives the failed record for PDF.
#define KOVELA_PDF_PARSER 1
#endif

namespace kovela {

namespace {

// Keeps the leading dot, so "A.DWG" gives ".dwg". The unsigned char parameter matters because
// std::tolower is undefined for negative values, which UTF-8 bytes can be where char is signed.
std::string lowerExtension(const std::string& path) {
    std::string ext = recognize::pathToUtf8(recognize::pathFromUtf8(path).extension());
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Reads a DXF file; records name `reportedPath` (the DWG when converted).
std::vector<Record> parseDxf(const std::string& dxfPath, const std::string& reportedPath,
                             const ParseOptions& options) {
#if defined(KOVELA_HAVE_DXF)
    try {
        dxf::Document doc = dxf::readDocument(dxfPath);
        auto records = recognize::recognizeSheets(doc.sheets, reportedPath, options);
        // What the reader had to leave out (a missing block, a limit) may be
        // why a field is missing: the user sees it on the record.
        for (auto& r : records)
            for (const auto& w : doc.warnings)
                if (std::find(r.warnings.begin(), r.warnings.end(), w) == r.warnings.end()) r.warnings.push_back(w);
        return records;
    } catch (const dxf::DxfError& e) {
        return {failedRecord(reportedPath, e.what())};
    }
#else
    (void)dxfPath;
    (void)options;
    return {failedRecord(reportedPath, "DXF 读取模块不可用")};
#endif
}

std::vector<Record> dispatch(const std::string& path, const ParseOptions& options) {
    const std::string ext = lowerExtension(path);
    if (ext == ".dxf") return parseDxf(path, path, options);
    if (ext == ".dwg") {
        if (options.odaPath.empty()) return {failedRecord(path, recognize::kNoOdaPath)};
        auto conversion = recognize::convertDwg(path, options);
        if (!conversion.ok) return {failedRecord(path, conversion.error)};
        auto records = parseDxf(recognize::pathToUtf8(conversion.dxfPath), path, options);
        // Only "success" is renamed, so a converted drawing that then fails to read keeps its own
        // status.
        for (auto& r : records)
            if (r.status == "success") r.status = "converted";
        return records;  // the temporary folder goes with `conversion`
    }
    if (ext == ".pdf") {
#if defined(KOVELA_PDF_PARSER)
        return pdf::parsePdf(path, options);
#else
        return {failedRecord(path, "暂不支持 PDF 解析")};
#endif
    }
    return {failedRecord(path, "不支持的文件类型")};
}

}  // namespace

std::vector<Record> parseFile(const std::string& path, const ParseOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<Record> records;
    try {
        records = dispatch(path, options);
    } catch (const std::bad_alloc&) {
        records = {failedRecord(path, "内存不足，无法解析该文件")};
    } catch (const std::exception& e) {
        records = {failedRecord(path, std::string("解析失败：") + e.what())};
    } catch (...) {
        records = {failedRecord(path, "解析失败")};
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Dividing inside the loop means an empty result never divides by zero. With 6 seconds and 3
    // records each gets 2, so summing over records gives the file's time back.
    for (auto& r : records) {
        // The file's time is shared among its records.
        r.elapsedSec = elapsed / static_cast<double>(records.size());
        r.parsedAt = now;
    }
    return records;
}

}  // namespace kovela
