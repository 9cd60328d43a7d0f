#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "ui/dialogs/region_dialogs.h"
#include "controller_base.h"

namespace kovela {

class TemplateController;

// Templates from a rectangle dragged over the preview: the four pick starts,
// the confirmation of what the region holds, the anchor choice and the
// template handed to the manager.
class RegionPickController : public ControllerBase {
    Q_OBJECT
public:
    // Templates made from a region are opened in the manager of `templates`.
    RegionPickController(const ControllerContext& context, TemplateController* templates);

    // The pick that fills a template of `kind` ("ocr", "bom", "title_bar", "dxf_bom"); nothing for other kinds.
    void startPickFor(const QString& kind);

    void _startTitleRegionPick();
    void _startDxfBomRegionPick();
    void _startOcrRegionPick();
    void _startBomRegionPick();

    // The overlay's region: drawing coordinates for a drawing, page-image
    // pixels for a PDF page.
    QCoro::Task<> _onRegionSelected(QList<double> region);
    QCoro::Task<std::optional<QString>> _pickAnchorMode();

    QCoro::Task<> _createTitleTemplateFromRegion(QList<double> region);
    QCoro::Task<> _createDxfBomTemplateFromRegion(QList<double> region);
    QCoro::Task<> _createOcrTemplateFromRegion(QList<double> points);
    QCoro::Task<> _createBomTemplateFromRegion(QList<double> points);

    // Clock of the template names' number suffix; tests fix it.
    static std::function<qint64()>& nowMs();

private:
    enum class Kind { Drawing, Pdf };
    void startPick(Kind kind, const QString& mode, const QString& wrongKindText, const QString& acceptedText);
    // Picking off now, and on again after the next frame (a fresh overlay).
    void repick(bool withMessage);
    // Shows the confirmation; true on its primary button. Otherwise picking
    // starts afresh and the answer is false.
    QCoro::Task<bool> confirmed(RegionConfirmContent content, bool repickMessage);
    QCoro::Task<> confirmDrawingRegion(QList<double> region);
    QCoro::Task<> confirmPageRegion(QList<double> points);
    QCoro::Task<> createPdfTemplate(QList<double> points, bool bom);
    std::pair<double, double> drawingSize() const;

    TemplateController* m_templates;

};

}  // namespace kovela
