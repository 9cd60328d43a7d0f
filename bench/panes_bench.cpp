// Fills the result panel with 100,000 records and the file list panel with
// 50,000 entries, scrolls both from top to bottom and reports the time of each
// step and the longest and median frame. Run offscreen:
//   QT_QPA_PLATFORM=offscreen bench_panes [records] [files]
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/main_state.h"
#include "ui/dialog_prompter.h"
#include "ui/widgets/file_list_panel.h"
#include "ui/widgets/result_panel.h"

using namespace kovela;

namespace {

// Nanoseconds divided down keep the fraction of a millisecond, which whole milliseconds would lose
// for short frames.
double ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Builds each record from its index alone, so runs of the same size show the same data and their
// times can be compared.
QList<ParsingRecord> makeRecords(int n) {
    QList<ParsingRecord> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        ParsingRecord r;
        r.file = QStringLiteral("/data/drawings/line%1/part_%2.dxf").arg(i % 50).arg(i);
        r.fileName = QStringLiteral("part_%1.dxf").arg(i);
        r.layout = QStringLiteral("Layout1");
        r.fields = {{QStringLiteral("图号"), QStringLiteral("KV-%1").arg(i)},
                    {QStringLiteral("零件名称"), QStringLiteral("支架")},
                    {QStringLiteral("材料"), QStringLiteral("Q235")},
                    {QStringLiteral("数量"), QString::number(i % 7 + 1)},
                    {QStringLiteral("客户"), QStringLiteral("甲方")},
                    {QStringLiteral("项目"), QStringLiteral("P%1").arg(i % 13)}};
        // Runs through ten values, from 0.05 for index 0 to 0.95 for index 9, then starts again.
        r.confidence = (i % 10) / 10.0 + 0.05;
        // Indexes 0, 17, 34 and so on fail: 5,883 of 100,000 records. The fail reason below is set
        // from this status, so the two agree.
        r.status = i % 17 == 0 ? QStringLiteral("failed") : QStringLiteral("success");
        r.failReason = r.status == QLatin1String("failed") ? QStringLiteral("无法读取") : QString();
        r.elapsedSec = i % 90;
        r.parsedAt = 1.7e9 + i;
        // A third of the records get four BOM rows. Only even multiples of three have a warning,
        // on the last row: record 3 has none, record 6 has one.
        if (i % 3 == 0) {
            for (int b = 0; b < 4; ++b) {
                BomRecord row;
                row.seq = QString::number(b + 1);
                row.extra = {{QStringLiteral("零件编号"), QStringLiteral("P-%1").arg(b)}, {QStringLiteral("名称"), QStringLiteral("螺栓")}};
                row.confidence = 0.9;
                if (b == 3 && i % 6 == 0) row.warnings << QStringLiteral("数量缺失");
                r.bom << row;
            }
        }
        out << r;
    }
    return out;
}

struct Frames {
    std::vector<double> times;
    void report(const char* what) {
        // Sorting puts the median in the middle and the longest frame last, but loses the order of
        // drawing. There must be at least one frame; scroll() adds 201 or more.
        std::sort(times.begin(), times.end());
        std::printf("%s: %zu frames, median %.2f ms, longest %.2f ms\n", what, times.size(), times[times.size() / 2],
                    times.back());
    }
};

// Scrolls a view from top to bottom in `steps` jumps, drawing each position.
Frames scroll(QAbstractItemView* view, int steps) {
    Frames f;
    QScrollBar* bar = view->verticalScrollBar();
    for (int s = 0; s <= steps; ++s) {
        QElapsedTimer t;
        t.start();
        // The product is taken in 64 bits because maximum × step can pass the int range: a maximum
        // of 6,000,000 at step 400 gives 2,400,000,000. Multiplying before dividing makes the last
        // step land exactly on the maximum.
        bar->setValue(int(qint64(bar->maximum()) * s / steps));
        // repaint() draws at once, inside the timed span; update() would only queue the drawing
        // for the event loop, which does not run here.
        view->viewport()->repaint();
        f.times.push_back(ms(t));
    }
    // Then line by line near the end, the ordinary wheel motion.
    for (int s = 0; s < 200; ++s) {
        QElapsedTimer t;
        t.start();
        // Moves upwards from the bottom, where the first loop ended. The scroll bar keeps its
        // value in range, so a short list stops at the top and is still redrawn.
        bar->setValue(bar->value() - 40);
        view->viewport()->repaint();
        f.times.push_back(ms(t));
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int recordCount = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int fileCount = argc > 2 ? std::atoi(argv[2]) : 50000;

    MainState state;
    state.enableBom = true;
    ResultPanel results(&state);
    results.resize(1200, 600);
    results.show();
    // Lets the pending show and layout events run now, so that they are not charged to the first
    // timed step.
    app.processEvents();

    QList<ParsingRecord> records = makeRecords(recordCount);
    QElapsedTimer t;
    // Started after the records are made, so only handing them over and drawing them is timed.
    t.start();
    // The list is moved from here, so the report below uses recordCount and not its size.
    state.setRecords(std::move(records));
    results.view()->viewport()->repaint();
    std::printf("result panel: %d records set and drawn in %.1f ms\n", recordCount, ms(t));
    // 401 jumps and 200 small moves make 601 frames, an odd number, so the median is one real
    // middle frame.
    scroll(results.view(), 400).report("result panel scroll");
    t.restart();
    state.setResultFilter(QStringLiteral("warning"));
    results.view()->viewport()->repaint();
    std::printf("result panel: filter \"warning\" (%s) in %.1f ms\n", qPrintable(results.counterText()), ms(t));
    t.restart();
    // The row is counted in the list as the filter left it, so this step depends on the one
    // before.
    results.clickRow(1);  // the first block's BOM toggle
    results.view()->viewport()->repaint();
    std::printf("result panel: BOM block expanded in %.2f ms\n", ms(t));

    // A second state keeps the files apart from the records, so the result panel is not attached
    // to the state changed below.
    MainState files;
    DialogPrompter prompter(nullptr);
    FileListPanel list(&files, &prompter);
    // Writes a list changed in the panel back to the state, so the tick and select-all timings
    // include that way round when the panel reports a change. The state is declared before the
    // panel and outlives this reference.
    list.onChanged = [&files](QList<FileEntry> next) { files.setFiles(std::move(next)); };
    list.resize(400, 700);
    list.show();
    app.processEvents();
    QList<FileEntry> entries;
    entries.reserve(fileCount);
    for (int i = 0; i < fileCount; ++i)
        entries << FileEntry{QStringLiteral("/data/drawings/line%1/part_%2.dxf").arg(i % 50).arg(i), false,
                             i % 5 == 0 ? QStringLiteral("done") : QStringLiteral("pending")};
    t.restart();
    files.setFiles(std::move(entries));
    list.listView()->viewport()->repaint();
    std::printf("file list: %d entries set and drawn in %.1f ms\n", fileCount, ms(t));
    scroll(list.listView(), 400).report("file list scroll");
    t.restart();
    list.toggleEntry(fileCount / 2);
    list.listView()->viewport()->repaint();
    std::printf("file list: one tick in %.2f ms\n", ms(t));
    t.restart();
    list._selectAll();
    list.listView()->viewport()->repaint();
    std::printf("file list: select all in %.1f ms\n", ms(t));
    return 0;
}
