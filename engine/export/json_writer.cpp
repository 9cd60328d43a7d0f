#include "json_writer.h"

#include "common/time_text.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "common/atomic_file.h"
#include "export_commit.h"
#include "export_options.h"
#include "result_table.h"

#ifndef KOVELA_ENGINE_VERSION
#define KOVELA_ENGINE_VERSION "0.0.0"
#endif

namespace kovela {

namespace {


}  // namespace

// The document is written record by record, each indented as a whole-document
// dump would place it, so a large export never holds a JSON tree of everything.
void writeJsonExport(const std::filesystem::path& path, const std::vector<Record>& records) {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    AtomicFile file(path);
    {
        std::ofstream out(file.tempPath(), std::ios::binary | std::ios::trunc);
        if (!out) throw ExportError("无法写入导出文件：" + pathToUtf8(path));
        out << "{\n  \"records\": [";
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Broken byte sequences in drawing texts become U+FFFD instead of failing the export.
            ojson record = toJson(records[i]);
            record["confidence"] = exportedConfidence(records[i].confidence);
            if (auto bom = record.find("bom"); bom != record.end() && bom->is_array())
                for (auto& row : *bom)
                    if (auto c = row.find("confidence"); c != row.end() && c->is_number())
                        *c = exportedConfidence(c->get<double>());
            std::string text = record.dump(2, ' ', false, ojson::error_handler_t::replace);
            std::string indented = i ? ",\n    " : "\n    ";
            indented.reserve(text.size() + text.size() / 8);
            for (char c : text) {
                indented += c;
                if (c == '\n') indented += "    ";
            }
            out << indented;
        }
        out << (records.empty() ? "]" : "\n  ]");
        ojson tail;
        tail["exported_at"] = isoUtc(now);
        tail["version"] = KOVELA_ENGINE_VERSION;
        out << ",\n  \"exported_at\": " << tail["exported_at"].dump() << ",\n  \"version\": "
            << tail["version"].dump() << "\n}\n";
        out.flush();
        if (!out) throw ExportError("无法写入导出文件：" + pathToUtf8(path) + "（磁盘已满？）");
    }
    commitExport(file);
}

}  // namespace kovela
