#include "server/engine_services.h"

#include <algorithm>

#include "export/write_export.h"
#include "pdf/ocr_engine.h"
#include "pipeline/parse_file.h"
#include "server/task_request_reader.h"

#include "templates/template_store.h"

namespace kovela::server {

void wireServices(ServerContext& ctx) {
    ctx.templates = std::make_shared<TemplateStore>(ctx.dataDir / "templates", ctx.dataDir / "shared_templates.json");
    TaskServices services;
    services.version = ctx.version;
    services.readRequest = readTaskRequest;
    services.parse = [](const std::string& path, const ParseOptions& options) { return parseFile(path, options); };
    services.releaseThreadResources = [] { pdf::releaseThreadRecognisers(); };
    services.writeWorkbook = [](const std::string& path, const std::vector<Record>& records, bool bomPerFileSheet) {
        ExportOptions options;
        options.bomPerFileSheet = bomPerFileSheet;
        writeExport("excel", path, records, options);
    };
    std::shared_ptr<TemplateStore> store = ctx.templates;
    // A selection may still name templates deleted since the client stored it:
    // those are skipped with a warning in the task log, the rest still apply.
    services.resolveTemplates = [store](ParseOptions& options, const TaskRequest& request) {
        std::vector<std::string> warnings;
        auto resolve = [&](const std::vector<std::string>& selection, const char* type, std::vector<TemplateRef>& into) {
            for (const auto& name : selection) {
                if (std::any_of(into.begin(), into.end(), [&](const TemplateRef& t) { return t.name == name; }))
                    continue;
                try {
                    if (auto t = store->find(type, name)) into.push_back({name, *t});
                    else warnings.push_back(std::string("模板不存在，已忽略：") + name);
                } catch (const TemplateError& e) {
                    warnings.push_back(std::string("模板无法使用，已忽略：") + name + "（" + e.what() + "）");
                }
            }
        };
        resolve(request.titleBarTemplate, "title_bar", options.titleTemplates);
        resolve(request.dxfBomTemplate, "dxf_bom", options.dxfBomTemplates);
        resolve(request.pdfBomTemplate, "bom", options.pdfBomTemplates);
        resolve(request.ocrTemplate, "ocr", options.ocrTemplates);
        options.synonyms = store->synonyms();
        return warnings;
    };
    ctx.tasks = std::make_unique<TaskManager>(ctx.dataDir, std::move(services));

    ctx.log = std::make_unique<EngineLog>(ctx.dataDir / "logs" / "engine.log");
    HotFolderServices watch;
    watch.parse = [store](const std::string& path, bool enableBom, const std::atomic<bool>* cancel) {
        ParseOptions options;
        options.enableBom = enableBom;
        options.synonyms = store->synonyms();
        options.cancel = cancel;
        return parseFile(path, options);
    };
    watch.exportRecords = [](const std::string& format, const std::string& path, const std::vector<Record>& records) {
        writeExport(format, path, records, ExportOptions{});
    };
    EngineLog* log = ctx.log.get();
    watch.log = [log](const std::string& level, const std::string& message) { log->write(level, message); };
    ctx.hotFolder = std::make_unique<HotFolder>(std::move(watch), ctx.dataDir / "hotfolder");
}

}  // namespace kovela::server
