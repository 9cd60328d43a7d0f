/*
 * Keeps the four lists of chosen template names in step between the preference store, the main
 * state and the selection dialog. Loading decodes the stored texts into the state, and saving
 * encodes the state back. The dialog path starts the engine, fetches the available names of each
 * kind, and on acceptance updates the state and then saves it. The store and the dialog order the
 * kinds differently, so the indexes of one don't fit the other.
 */
#include "template_selection_controller.h"

#include <QPointer>
#include <QSettings>

#include "models/template_selection.h"
#include "services/config_manager.h"
#include "services/process_communicator.h"
#include "ui/dialogs/task_template_dialog.h"
#include "ui/main_state.h"
#include "services/prompter.h"

namespace kovela {

namespace {
// Preference keys in the order they are written.
const char* const kKeys[] = {"tpl_title", "tpl_dxf_bom", "tpl_pdf_bom", "tpl_ocr"};
}

TemplateSelectionController::TemplateSelectionController(const ControllerContext& context) : ControllerBase(context) {}

QStringList TemplateSelectionController::decodeSelection(const QString& stored) {
    return decodeTemplateSelection(stored);
}

QCoro::Task<> TemplateSelectionController::_loadTplSelection() {
    QStringList values[4];
    auto prefs = ConfigManager::instance().preferences();
    // The slots follow kKeys: title, DXF BOM, PDF BOM, OCR. A missing key reads as an empty
    // string.
    for (int i = 0; i < 4; ++i) values[i] = decodeSelection(prefs->value(QLatin1String(kKeys[i])).toString());
    m_state->setTemplateSelections(values[0], values[1], values[2], values[3]);
    co_return;
}

QCoro::Task<> TemplateSelectionController::_saveTplSelection() {
    const MainState* s = m_state;
    // This order must match kKeys, or a list would be saved under another kind's key.
    const QStringList* lists[4] = {&s->titleTemplates, &s->dxfBomTemplates, &s->pdfBomTemplates, &s->ocrTemplates};
    auto prefs = ConfigManager::instance().preferences();
    for (int i = 0; i < 4; ++i)
        prefs->setValue(QLatin1String(kKeys[i]), encodeTemplateSelection(*lists[i]));
    prefs->sync();  // a failing store is ignored
    co_return;
}

QCoro::Task<> TemplateSelectionController::_showTaskTemplates() {
    QPointer<TemplateSelectionController> self(this);
    if (!co_await ensureEngine(false) || !self) co_return;
    MainState* s = m_state;
    QList<TemplateKind> kinds;
    // From here the index is the dialog's order, with ocr at 2 and bom at 3, the reverse of kKeys.
    kinds.append(TemplateKind{QString::fromUtf8("title_bar"), QString::fromUtf8("DXF 标题栏模板"), QStringList(), s->titleTemplates});
    kinds.append(TemplateKind{QString::fromUtf8("dxf_bom"), QString::fromUtf8("DXF BOM 模板"), QStringList(), s->dxfBomTemplates});
    kinds.append(TemplateKind{QString::fromUtf8("ocr"), QString::fromUtf8("PDF 标题栏模板"), QStringList(), s->ocrTemplates});
    kinds.append(TemplateKind{QString::fromUtf8("bom"), QString::fromUtf8("PDF BOM 模板"), QStringList(), s->pdfBomTemplates});
    // Fetched in this order: title_bar, dxf_bom, bom, ocr.
    const int fetchOrder[4] = {0, 1, 3, 2};
    try {
        for (int k : fetchOrder) {
            const QList<TemplateInfo> listed = co_await m_link->getTemplates(kinds[k].type);
            if (!self) co_return;
            for (const TemplateInfo& t : listed) kinds[k].available << t.name;
        }
    } catch (const std::exception& e) {
        // One failed fetch drops the whole action, so the dialog never opens with partly filled
        // lists.
        if (self) log(QString::fromUtf8("error"), QString::fromUtf8("模板列表获取失败：") + errorText(e));
        co_return;
    }
    auto* dialog = new TaskTemplateDialog(kinds, m_parent);
    QPointer<TaskTemplateDialog> guard(dialog);
    QList<TemplateKind> chosen;
    // The lists are copied out on acceptance into a variable of this coroutine, so nothing is read
    // from the dialog after the wait.
    connect(dialog, &QDialog::accepted, this, [&chosen, dialog] { chosen = dialog->kinds(); });
    const int result = co_await m_prompter->run(dialog);
    if (!self || result != QDialog::Accepted || chosen.isEmpty()) co_return;
    // The setter wants the PDF BOM list before the OCR list, hence index 3 before index 2.
    m_state->setTemplateSelections(chosen[0].selected, chosen[1].selected, chosen[3].selected, chosen[2].selected);
    // QCoro tasks start at once and this one never suspends, so the save has run by the time the
    // call returns.
    _saveTplSelection();
}

}  // namespace kovela
