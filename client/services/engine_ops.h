#pragma once
// The engine operations a dialog works with, handed to it one by one instead of
// the whole engine link. Each forwards to the link while it exists and fails
// like an engine that is not running once it is gone.
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

#include "models/engine_replies.h"
#include "models/export_options.h"
#include "models/template_json.h"

namespace kovela {

class ProcessCommunicator;

// The template manager's: list, save and delete the templates of a kind.
struct TemplateLibrary {
    std::function<QCoro::Task<QList<TemplateInfo>>(QString kind)> list;
    std::function<QCoro::Task<>(QString name, QString kind, TemplateConfig config)> save;
    std::function<QCoro::Task<QString>(QString name)> remove;  // the engine's word on it, or empty

    static TemplateLibrary of(ProcessCommunicator* link);
};

// Writing a finished task's results: task id, format, output path, options.
using ExportOperation = std::function<QCoro::Task<OpResult>(QString taskId, QString format, QString path, ExportOptions options)>;
ExportOperation exportOperationOf(ProcessCommunicator* link);

}  // namespace kovela
