/*
 * Fills the server context with its template store, task manager, log and hot folder, joining them
 * to the parser and exporters through callbacks. The data folder and version must be set in the
 * context first, because they are read here. The store is created before the callbacks that
 * capture it, and the log before the hot folder that writes to it.
 */
#include "server/engine_services.h"

#include "export/write_export.h"
#include "pdf/ocr_engine.h"
#include "pipeline/parse_file.h"
#include "server/task_request_reader.h"

#include "templates/task_templates.h"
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
    // The callbacks hold a shared copy, so the store lives as long as they do.
    std::shared_ptr<TemplateStore> store = ctx.templates;
    // Fills the caller's options in place from the four template choices in the request.
    services.resolveTemplates = [store](ParseOptions& options, const TaskRequest& request) {
        const TemplateSelection selection{request.titleBarTemplate, request.dxfBomTemplate, request.pdfBomTemplate,
                                          request.ocrTemplate};
        return resolveTaskTemplates(*store, selection, options);
    };
    ctx.tasks = std::make_unique<TaskManager>(ctx.dataDir, std::move(services));

    ctx.log = std::make_unique<EngineLog>(ctx.dataDir / "logs" / "engine.log");
    HotFolderServices watch;
    // With no task request here, parsing starts from default options. Synonyms are fetched on each
    // call, so a change in the store reaches the next file.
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
    // A plain pointer: the log must outlive the hot folder's use of this callback.
    EngineLog* log = ctx.log.get();
    watch.log = [log](const std::string& level, const std::string& message) { log->write(level, message); };
    ctx.hotFolder = std::make_unique<HotFolder>(std::move(watch), ctx.dataDir / "hotfolder");
}

}  // namespace kovela::server
