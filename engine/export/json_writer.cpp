#include "json_writer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "common/atomic_file.h"
#include "export_options.h"

#ifndef KOVELA_ENGINE_VERSION
#define KOVELA_ENGINE_VERSION "0.0.0"
#endif

namespace kovela {

namespace {

// ISO 8601 in UTC, e.g. 2024-03-07T09:05:02Z: unambiguous whatever the reader's zone.
std::string isoUtc(double epochSeconds) {
    std::time_t t = static_cast<std::time_t>(std::floor(epochSeconds));
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &t);
#else
    gmtime_r(&t, &utc);
#endif
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buf;
}

}  // namespace

std::string jsonExportText(const std::vector<Record>& records, double exportedAt) {
    ojson doc;
    ojson list = ojson::array();
    for (const auto& r : records) list.push_back(toJson(r));
    doc["records"] = std::move(list);
    doc["exported_at"] = isoUtc(exportedAt);
    doc["version"] = KOVELA_ENGINE_VERSION;
    // Broken byte sequences in drawing texts become U+FFFD instead of failing the export.
    return doc.dump(2, ' ', false, ojson::error_handler_t::replace) + "\n";
}

void writeJsonExport(const std::filesystem::path& path, const std::vector<Record>& records) {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    try {
        writeFileAtomic(path, jsonExportText(records, now));
    } catch (const std::runtime_error& e) {
        throw ExportError(e.what());
    }
}

}  // namespace kovela
