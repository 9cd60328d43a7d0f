#pragma once
#include <QObject>
#include <qcoro/qcorotask.h>

#include "models/file_entry.h"
#include "models/parsing_result.h"
#include "controller_base.h"
#include "ui/main_state.h"
#include <memory>
#include <optional>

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

    // Starts loading a record's drawing or page without showing it; the next
    // _showRecordInPreview of that record takes it instead of asking again.
    QCoro::Task<> prefetchRecord(ParsingRecord record);

    // Records whose preview is a rendered page rather than drawing geometry.
    static bool showsPageImage(const ParsingRecord& record);

Q_SIGNALS:
    void prefetchDone();

private:
    struct Prefetch {
        QString file, layout;
        int page = 0;
        bool done = false;
        std::optional<PreviewState> view;
        QString error;
    };
    bool alreadyShown(const ParsingRecord& record) const;
    // The latest prefetch is (or was) of this record's drawing or page.
    bool prefetching(const ParsingRecord& record) const;
    // The preview state of a drawing's layout (empty: model space) or, with a
    // page, of that PDF page, without a mark; throws on failure.
    QCoro::Task<PreviewState> loadView(QString file, QString layout, std::optional<int> page);
    // The same for the drawing or page a record was read from.
    QCoro::Task<PreviewState> loadRecordView(const ParsingRecord& record);

    std::shared_ptr<Prefetch> m_prefetch;  // the latest load started by a first click
};

}  // namespace kovela
