#include "pipeline/parse_file.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "common/atomic_file.h"
#include "common/drawing_files.h"
#include "pipeline/pdf_records.h"
#include "pipeline/read_drawing.h"
#include "recognize/sheet_recognizer.h"

namespace kovela {

namespace {

// Reads a DXF, or a DWG through a converter; records name the file as given,
// and for a DWG the reader that read it.
std::vector<Record> parseCad(const std::string& path, const ParseOptions& options) {
    pipeline::DrawingRead read = pipeline::readDrawing(path, dxf::ReadOptions{}, options);
    if (!read.document) {
        Record failed = failedRecord(path, read.error);
        failed.dwgReader = read.dwgReader;
        return {failed};
    }
    auto records = recognize::recognizeSheets(read.document->sheets, path, options);
    for (auto& r : records) {
        r.dwgReader = read.dwgReader;
        // What the reader had to leave out (a missing block, a limit) may be
        // why a field is missing: the user sees it on the record.
        for (const auto& w : read.document->warnings)
            if (std::find(r.warnings.begin(), r.warnings.end(), w) == r.warnings.end()) r.warnings.push_back(w);
        if (read.converted && r.status == "success") r.status = "converted";
    }
    return records;
}

std::vector<Record> dispatch(const std::string& path, const ParseOptions& options) {
    const std::string ext = lowerExtension(pathFromUtf8(path));
    if (ext == ".dxf" || ext == ".dwg") return parseCad(path, options);
    if (ext == ".pdf") return pipeline::parsePdf(path, options);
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
    for (auto& r : records) {
        // The file's time is shared among its records.
        r.elapsedSec = elapsed / static_cast<double>(records.size());
        r.parsedAt = now;
    }
    return records;
}

}  // namespace kovela
