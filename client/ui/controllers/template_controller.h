#pragma once
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/parsing_result.h"
#include "ui/dialogs/template_manager_dialog.h"

namespace kovela {

class MainWindow;

// The "模板" menu: the template manager of each kind and the template folder.
class TemplateController : public QObject {
    Q_OBJECT
public:
    explicit TemplateController(MainWindow* window);

    // Starts the engine, then opens the manager of `kind` (with the matching
    // region pick for the four region kinds).
    QCoro::Task<> _openTemplate(QString kind, QString title);
    // Opens the manager pre-filled with a configuration (templates made from a
    // region), without the "从预览框选" button.
    QCoro::Task<> openManager(QString title, QString kind, std::optional<OJson> config, QString name);
    // Opens the engine's template folder in the file manager.
    QCoro::Task<> _openTemplateDir();

private:
    // What every manager gets: the window's message bar for "已保存".
    TemplateManagerOptions managerOptions() const;

    MainWindow* m_window;
};

}  // namespace kovela
