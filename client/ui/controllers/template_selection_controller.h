#pragma once
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "controller_base.h"

namespace kovela {

// Which templates of each kind the next task tries, in which order, and
// remembering that choice in the preference store.
class TemplateSelectionController : public ControllerBase {
    Q_OBJECT
public:
    explicit TemplateSelectionController(const ControllerContext& context);

    QCoro::Task<> _loadTplSelection();
    QCoro::Task<> _saveTplSelection();
    QCoro::Task<> _showTaskTemplates();

    // A stored text: a JSON array of names, or a plain name.
    static QStringList decodeSelection(const QString& stored);

private:
};

}  // namespace kovela
