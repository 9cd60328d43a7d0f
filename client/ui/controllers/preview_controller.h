#pragma once
#include <QObject>
#include <qcoro/qcorotask.h>

#include "models/file_entry.h"
#include "models/parsing_result.h"
#include "controller_base.h"

namespace kovela {

// Loads what the preview pane shows: a drawing's geometry or one PDF page
// image, from a click in the file list or on a result row.
class PreviewController : public ControllerBase {
    Q_OBJECT
public:
    explicit PreviewController(const ControllerContext& context);

    // Shows the drawing or the first PDF page of a file-list entry and clears
    // the highlight. Failures are logged; the preview keeps what it showed.
    QCoro::Task<> _openPreview(FileEntry entry);
    // Marks the record's "highlight" at once; loads its drawing or page only
    // when another file is shown.
    QCoro::Task<> _showRecordInPreview(ParsingRecord record);

    // Records whose preview is a rendered page rather than drawing geometry.
    static bool showsPageImage(const ParsingRecord& record);

private:
};

}  // namespace kovela
