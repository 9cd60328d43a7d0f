#pragma once
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/template_json.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "controller_base.h"

namespace kovela {

// The "模板" menu: the template manager of each kind and the template folder.
class TemplateController : public ControllerBase {
    Q_OBJECT
public:
    explicit TemplateController(const ControllerContext& context);

    // Starts the engine, then opens the manager of `kind`; for the four region
    // kinds its "从预览框选" asks for the matching pick (regionPickRequested).
    QCoro::Task<> _openTemplate(QString kind, QString title);
    // Opens the manager pre-filled with a configuration (templates made from a
    // region), without the "从预览框选" button.
    QCoro::Task<> openManager(QString title, QString kind, std::optional<TemplateConfig> config, QString name);
    // Opens the engine's template folder in the file manager.
    QCoro::Task<> _openTemplateDir();

Q_SIGNALS:
    // The manager's "从预览框选": a region pick for a template of `kind`.
    void regionPickRequested(const QString& kind);

private:
    // What every manager gets: the message bar for "已保存".
    TemplateManagerOptions managerOptions() const;

};

}  // namespace kovela
