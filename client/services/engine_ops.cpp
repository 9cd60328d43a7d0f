/*
 * Wraps an engine link in standalone callables that may outlive it. Each one holds a QPointer,
 * which turns null when the link is destroyed, tests it at call time, then moves its by-value
 * arguments into the matching link method and returns that method's task.
 */
#include "engine_ops.h"

#include "errors.h"
#include "process_communicator.h"

namespace kovela {

namespace {
// Throws before any task exists, so the caller meets it at the call itself, not at the co_await.
[[noreturn]] void linkGone() { throw TransportError(QString::fromUtf8("计算引擎未启动")); }
}  // namespace

TemplateLibrary TemplateLibrary::of(ProcessCommunicator* link) {
    QPointer<ProcessCommunicator> guard(link);
    TemplateLibrary ops;
    ops.list = [guard](QString kind) {
        if (!guard) linkGone();
        return guard->getTemplates(std::move(kind));
    };
    ops.save = [guard](QString name, QString kind, TemplateConfig config) {
        if (!guard) linkGone();
        return guard->saveTemplate(std::move(name), std::move(kind), std::move(config));
    };
    ops.remove = [guard](QString name) {
        if (!guard) linkGone();
        return guard->deleteTemplate(std::move(name));
    };
    return ops;
}

ExportOperation exportOperationOf(ProcessCommunicator* link) {
    QPointer<ProcessCommunicator> guard(link);
    return [guard](QString taskId, QString format, QString path, ExportOptions options) {
        if (!guard) linkGone();
        return guard->exportResult(std::move(taskId), std::move(format), std::move(path), std::move(options));
    };
}

}  // namespace kovela
