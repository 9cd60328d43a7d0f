/*
 * Exercises the result table through the panel and its model: filters, columns, cell texts and
 * colours, foldable BOM blocks, clicks, sorting, search and copying. The tests put records into
 * MainState, and the panel and model are then read back as rows of different kinds. What the panel
 * reports goes through callbacks that Harness collects in lists. Rows are not the same as records:
 * with the BOM flag on, toggle, header and BOM lines stand between the record lines. A single
 * click is reported late, because a double click may still follow, so tests that click wait for
 * the report.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QListView>
#include <QPushButton>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "models/parsing_result.h"
#include "ui/main_state.h"
#include "ui/theme.h"
#include "ui/widgets/result_panel.h"
#include "ui/widgets/result_row_delegate.h"
#include "ui/widgets/result_table_model.h"
#include "ui/widgets/split_area.h"

using namespace kovela;

namespace {

ParsingRecord record(const char* json) { return ParsingRecord::fromJson(OJson::parse(json)); }

// Five records, one of each kind the filters tell apart.
QList<ParsingRecord> sampleRecords() {
    // The differences are chosen on purpose. B is successful, but its second BOM row carries
    // warnings, and its confidence is exactly 0.6. C failed with 0.594, just under that limit. D
    // is cached and names a BOM template. E has a status without a label of its own. B's fields
    // begin with 日期, which matters for the column order.
    return {
        record(R"({"file":"/d/A.dxf","file_name":"A","fields":{"图号":"A-1","客户":"甲"},"confidence":0.9,"used_template":"T1"})"),
        record(R"({"file":"/d/B.dxf","file_name":"B","fields":{"日期":"2024","图号":"B-1","客户":"乙"},"confidence":0.6,
                  "bom":[{"seq":"1","extra":{"序号":"1","零件编号":"P1","名称":"轴"},"confidence":0.9},
                         {"extra":{"序号":"2","规格":"M8","名称":"螺栓"},"confidence":0.5,"warnings":["数量缺失","材料缺失"]}]})"),
        record(R"({"file":"/d/C.dxf","file_name":"C","status":"failed","fail_reason":"无法读取","confidence":0.594,
                  "warnings":["w"],"bom":[{"seq":"1"}]})"),
        record(R"({"file":"/d/D.dxf","file_name":"D","status":"cached","confidence":0.95,"used_bom_template":"B1",
                  "bom":[{"seq":"1","extra":{"名称":"板"}}]})"),
        record(R"({"file":"/d/E.dxf","file_name":"E","status":"queued","confidence":0.7})"),
    };
}

// The state is declared before the panel because the panel keeps working on its address; members
// are destroyed in reverse, so the state outlives the panel.
struct Harness {
    MainState state;
    ResultPanel panel{&state};
    QStringList filters, opened, selected;
    int validations = 0;
    Harness() {
        // The panel only reports the chosen filter. Writing it back into the state is what narrows
        // the rows, so without this a click on a chip would change nothing.
        panel.onFilterChanged = [this](const QString& f) { filters << f; state.setResultFilter(f); };
        panel.onOpen = [this](const QString& path) { opened << path; };
        panel.onSelect = [this](const ParsingRecord& r) { selected << r.file; };
        panel.onValidate = [this] { ++validations; };
        // The panel gets a size and is shown because the mouse tests need real row rectangles.
        panel.resize(900, 400);
        panel.show();
    }
    ResultTableModel* model() const { return panel.model(); }
    // The first cell of every record line, in order.
    QStringList shownNames() const {
        QStringList out;
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->kind(row) == ResultTableModel::RecordLine) out << model()->cells(row).at(0).text;
        return out;
    }
    // nth counts from zero among the rows of that kind. It is lowered only when the kind matches,
    // since && stops early: nth = 2 passes over two matches and returns the third. Gives -1 if
    // there are too few.
    int rowOf(ResultTableModel::LineKind kind, int nth = 0) const {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->kind(row) == kind && nth-- == 0) return row;
        return -1;
    }
    // The header must exist, as indexOf() would otherwise hand -1 to at().
    ResultCell cell(int row, const QString& header) const {
        return model()->cells(row).at(model()->headers().indexOf(header));
    }
};

}  // namespace

class TestResultPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyTable();
    void filters_data();
    void filters();
    void extraColumnsInOrderOfFirstAppearance();
    void cellTextsAndColours();
    void bomBlocks();
    void expandedPositionsOutliveTheFilter();
    void collapsedAreaForgetsExpandedBlocks();
    void warningsReadableOnTheRow();
    void dateAndTimeFitTheirColumns();
    void clickSelectsDoubleClickOpens();
    void validateButton();
    void fieldCellMarksItsBox();
    void sortSearchAndCopy();
    void keyboardMovesThePreview();
};

// Two kinds of empty are told apart: no records at all, and records that the filter hides. Both
// hide the header, but each has its own text.
void TestResultPanel::emptyTable() {
    Harness h;
    QCOMPARE(h.panel.counterText(), "0/0");
    QVERIFY(!h.panel.headerShown());
    QCOMPARE(h.panel.emptyText(), "开始解析后此处显示结果");
    h.state.setRecords(sampleRecords());
    QVERIFY(h.panel.headerShown());
    QCOMPARE(h.panel.emptyText(), QString());
    h.state.setRecords({record(R"({"status":"success","confidence":0.9})")});
    // Clicked through the real chip, so the path from button to callback to state is covered. The
    // counter then reads shown/total, here 0/1.
    h.panel.chip("failed")->click();
    QCOMPARE(h.filters, QStringList({"failed"}));
    QCOMPARE(h.panel.counterText(), "0/1");
    QVERIFY(!h.panel.headerShown());
    QCOMPARE(h.panel.emptyText(), "当前筛选条件下无记录");
}

void TestResultPanel::filters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("all") << "all" << QStringList{"A", "B", "C", "D", "E"};
    // Success is narrower than "not failed": B drops out for its BOM warning, D because it is
    // cached, E because it is only queued.
    QTest::newRow("success without warnings only") << "success" << QStringList{"A"};
    QTest::newRow("failed") << "failed" << QStringList{"C"};
    // The limit itself is not low: B with 0.6 stays out, C with 0.594 is in.
    QTest::newRow("low confidence, 0.6 is not low") << "lowconf" << QStringList{"C"};
    QTest::newRow("warnings, also from BOM rows") << "warning" << QStringList{"B", "C"};
    QTest::newRow("unknown key shows all") << "other" << QStringList{"A", "B", "C", "D", "E"};
}

void TestResultPanel::filters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    Harness h;
    h.state.setRecords(sampleRecords());
    h.state.setResultFilter(filter);
    QCOMPARE(h.shownNames(), names);
    QCOMPARE(h.panel.counterText(), QString::number(names.size()) + "/5");
    QCOMPARE(ResultPanel::filterChips().size(), 5);
}

void TestResultPanel::extraColumnsInOrderOfFirstAppearance() {
    Harness h;
    h.state.setRecords(sampleRecords());
    h.state.setResultFilter("failed");  // A and B, which carry the extra fields, are hidden
    const QStringList headers = h.model()->headers();
    // Extra columns come from all records, hidden ones included, so headers do not jump when the
    // filter changes. A brings 客户 first and B then adds 日期; although B lists 日期 first, it goes
    // behind 客户. Both stand between the fixed columns 重量 and 置信度.
    QCOMPARE(headers, QStringList({"源文件名", "页面/布局名称", "图号", "零件名称", "材料", "数量", "版本", "重量", "客户", "日期",
                                   "置信度", "解析状态", "使用模板", "失败原因", "解析日期", "解析时间", "源文件路径"}));
    QList<int> widths;
    for (const ResultCell& c : h.model()->headerCells()) widths << c.width;
    // The two extra columns take the general width of 70.
    QCOMPARE(widths, QList<int>({130, 110, 130, 130, 70, 70, 70, 70, 70, 70, 60, 80, 120, 180, 145, 90, 220}));
}

void TestResultPanel::cellTextsAndColours() {
    Harness h;
    h.state.setRecords(sampleRecords());
    const QPalette pal = h.panel.palette();
    const QColor amber("#AF6800"), green("#2E7D32"), orange("#F57C00"), grey("#9E9E9E");
    // block is the record's position in the shown list, not a row number. The colour is what the
    // cell should resolve to under the panel's palette.
    struct Expect { int block; const char* header; const char* text; QColor color; };
    const Expect expected[] = {
        {0, "解析状态", "解析成功", green},
        {0, "图号", "A-1", pal.color(QPalette::Text)},
        {0, "使用模板", "T1", pal.color(QPalette::Text)},
        {0, "置信度", "0.90", pal.color(QPalette::Text)},
        {1, "解析状态", "解析成功", amber},          // warning from a BOM row
        {1, "图号", "B-1", amber},
        {1, "置信度", "0.60", pal.color(QPalette::Text)},
        {1, "使用模板", "系统默认", grey},
        {1, "失败原因", "", pal.color(QPalette::Text)},
        {2, "解析状态", "解析失败", theme::errorColor(pal)},
        {2, "失败原因", "无法读取", theme::errorColor(pal)},
        {2, "置信度", "0.59", orange},
        {3, "解析状态", "缓存命中", pal.color(QPalette::Text)},
        {4, "解析状态", "queued", pal.color(QPalette::Text)},
        {4, "源文件路径", "/d/E.dxf", pal.color(QPalette::PlaceholderText)},
    };
    for (const Expect& e : expected) {
        // Searches by block and kind, because a row number would shift as soon as toggle lines
        // exist.
        int row = -1;
        for (int r = 0; r < h.model()->rowCount(); ++r)
            if (h.model()->kind(r) == ResultTableModel::RecordLine && h.model()->blockAt(r) == e.block) row = r;
        const ResultCell c = h.cell(row, e.header);
        QCOMPARE(c.text, QString::fromUtf8(e.text));
        // Compared by name, that is as "#rrggbb", so the way the colour was made does not matter.
        QCOMPARE(c.resolve(pal).name(), e.color.name());
    }
}

void TestResultPanel::bomBlocks() {
    Harness h;
    h.state.setRecords(sampleRecords());
    QCOMPARE(h.rowOf(ResultTableModel::ToggleLine), -1);  // BOM flag off: no toggle lines at all
    h.state.setEnableBom(true);
    // The rows are now A, B, B's toggle, and so on. A has no BOM and gets no toggle, so the first
    // one belongs to block 1.
    const int toggle = h.rowOf(ResultTableModel::ToggleLine);
    QCOMPARE(h.model()->blockAt(toggle), 1);
    QCOMPARE(h.model()->cells(toggle).at(0).text, "▸ BOM 明细（2 项）");
    QCOMPARE(h.rowOf(ResultTableModel::BomHeaderLine), -1);

    // Opening inserts the new lines below the toggle, so the toggle keeps its row number and can
    // be read again.
    h.panel.clickRow(toggle);
    QCOMPARE(h.model()->cells(toggle).at(0).text, "▾ BOM 明细（2 项）");
    const int header = h.rowOf(ResultTableModel::BomHeaderLine);
    QCOMPARE(header, toggle + 1);
    QStringList names;
    QList<int> widths;
    for (const ResultCell& c : h.model()->cells(header)) { names << c.text; widths << c.width; }
    // A block has its own columns: first 序号, then the parts' own names in order of first
    // appearance, then five fixed ones. The first row brings 零件编号 and 名称, the second adds 规格, so
    // 规格 comes last although it stands before 名称 in its row.
    QCOMPARE(names, QStringList({"序号", "零件编号", "名称", "规格", "置信度", "解析状态", "使用模板", "失败原因", "源文件路径"}));
    QCOMPARE(widths, QList<int>({50, 130, 130, 90, 60, 80, 120, 180, 220}));

    const QPalette pal = h.panel.palette();
    // Part rows follow directly below the header, so header + 1 and header + 2 are B's two parts.
    const QList<ResultCell> plain = h.model()->cells(header + 1);
    const QList<ResultCell> warned = h.model()->cells(header + 2);
    QCOMPARE(plain.at(1).text, "P1");
    QCOMPARE(plain.at(3).text, QString());  // no 规格 in this row
    QCOMPARE(plain.at(5).text, "正常");
    QCOMPARE(plain.at(5).resolve(pal).name(), QColor("#2E7D32").name());
    // B names no BOM template, so its rows say so; D's rows show "B1" further down.
    QCOMPARE(plain.at(6).text, "无模板自动检测");
    QCOMPARE(warned.at(0).text, "2");  // no seq: the row's own 序号 cell
    QCOMPARE(warned.at(2).text, "螺栓");
    QCOMPARE(warned.at(2).resolve(pal).name(), QColor("#AF6800").name());
    QCOMPARE(warned.at(4).text, "0.50");
    QCOMPARE(warned.at(4).resolve(pal).name(), QColor("#F57C00").name());
    QCOMPARE(warned.at(5).text, "告警");
    QCOMPARE(h.model()->index(header + 2).data(Qt::ToolTipRole).toString(), "数量缺失\n材料缺失");
    // A row without warnings gives an invalid value, not an empty text, so no tool tip is offered.
    QVERIFY(!h.model()->index(header + 1).data(Qt::ToolTipRole).isValid());
    // 1060 is the sum of the nine column widths checked above.
    QVERIFY(h.model()->contentWidth() >= 16 + 1060);

    // D's own BOM columns and its template.
    const int dToggle = h.rowOf(ResultTableModel::ToggleLine, 2);
    h.panel.clickRow(dToggle);
    // D's part has 名称 as its only own column. The column 序号 still comes first and is filled from
    // seq. That puts the template at index 4.
    QCOMPARE(h.model()->cells(dToggle + 1).at(1).text, "名称");
    QCOMPARE(h.model()->cells(dToggle + 2).at(4).text, "B1");

    // Clicking again folds the block; clicks on BOM rows do nothing.
    h.panel.clickRow(header + 1);
    h.panel.clickRow(toggle);
    QCOMPARE(h.model()->kind(toggle + 1), ResultTableModel::RecordLine);
    // Neither the toggles nor the BOM rows count as choosing a record.
    QCOMPARE(h.selected, QStringList());
}

void TestResultPanel::expandedPositionsOutliveTheFilter() {
    Harness h;
    // The flag is set before the records arrive, so their lines are built with toggles from the
    // start.
    h.state.enableBom = true;
    h.state.setRecords(sampleRecords());
    h.state.setResultFilter("warning");  // B, C: block 0 is B
    h.panel.clickRow(h.rowOf(ResultTableModel::ToggleLine));
    QVERIFY(h.model()->isExpanded(0));
    // What is remembered is the position, not the record. Position 0 was opened for B, so C is
    // shown open when it takes that place.
    h.state.setResultFilter("failed");  // block 0 is now C, with its single BOM row
    QCOMPARE(h.shownNames(), QStringList({"C"}));
    const int header = h.rowOf(ResultTableModel::BomHeaderLine);
    // The lines are C's record, its toggle, the BOM header and one part: four rows, the header at
    // index 2.
    QCOMPARE(header, 2);
    QCOMPARE(h.model()->rowCount(), 4);
    QCOMPARE(h.model()->cells(header + 1).at(0).text, "1");
}

// The panel is taken down when the area under the splitter has no height; built
// again, its BOM blocks start closed. Hiding the whole window keeps them.
void TestResultPanel::collapsedAreaForgetsExpandedBlocks() {
    // Declared before the area, so that it outlives the widgets that hold its address.
    MainState state;
    state.enableBom = true;
    state.setRecords(sampleRecords());
    auto* results = new ResultPanel(&state);
    SplitArea area(&state, new QWidget, results);
    area.resize(900, 400);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    auto toggleRow = [results] {
        for (int row = 0; row < results->model()->rowCount(); ++row)
            if (results->model()->kind(row) == ResultTableModel::ToggleLine) return row;
        return -1;
    };
    // The block is noted once and used later, because isExpanded() asks for blocks, not rows.
    const int block = results->model()->blockAt(toggleRow());
    results->clickRow(toggleRow());
    QVERIFY(results->model()->isExpanded(block));
    // First half: hiding the window must keep the block open.
    area.hide();
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(results->isVisible());
    QVERIFY(results->model()->isExpanded(block));

    // 60 pixels leave the panel no height, so it is taken down; the larger size brings it back.
    // The changes need not be finished when resize() returns, so the checks retry.
    area.resize(900, 60);
    QTRY_VERIFY(!results->isVisible());
    area.resize(900, 400);
    QTRY_VERIFY(results->isVisible());
    QVERIFY(!results->model()->isExpanded(block));
    // The line after the toggle is the next record again, so the block is closed in the rows too,
    // not only in the flag.
    QCOMPARE(results->model()->kind(toggleRow() + 1), ResultTableModel::RecordLine);
}

// The widest date and time texts are read whole in the window's font, not cut
// to "2026-12-15 13:…".
void TestResultPanel::dateAndTimeFitTheirColumns() {
    // The font is named outright, so the measurement does not follow whatever default the machine
    // has.
    const QFont body = ResultRowDelegate::bodyFont(QFont(QStringLiteral("Noto Sans CJK SC")));
    const QFontMetrics fm(body);
    // Padding is taken off on both sides; the text has only the rest of the column.
    const int pad = 2 * ResultRowDelegate::kCellPad;
    QVERIFY(fm.horizontalAdvance(QStringLiteral("2026-12-28 23:58:58")) <= ResultTableModel::_colWidth("解析日期") - pad);
    QVERIFY(fm.horizontalAdvance(QStringLiteral("59 分 59 秒")) <= ResultTableModel::_colWidth("解析时间") - pad);
}

// What the amber cells mean can be read on the record's row.
void TestResultPanel::warningsReadableOnTheRow() {
    Harness h;
    h.state.setRecords(sampleRecords());
    QStringList tips;
    for (int row = 0; row < h.model()->rowCount(); ++row)
        if (h.model()->kind(row) == ResultTableModel::RecordLine)
            tips << h.model()->index(row).data(Qt::ToolTipRole).toString();
    // A BOM warning is prefixed with its part's number, taken from the part's own 序号 when seq is
    // missing. Several warnings of one part are joined with "；". The record's own warning "w"
    // stands without a prefix.
    QCOMPARE(tips, QStringList({"", "BOM 序号 2：数量缺失；材料缺失", "w", "", ""}));
}

void TestResultPanel::clickSelectsDoubleClickOpens() {
    Harness h;
    h.state.setRecords(sampleRecords());
    QListView* view = h.panel.view();
    // The BOM flag is off, so row 1 is simply the second record, B.
    const QPoint second = view->visualRect(h.model()->index(1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    // Retries, because the click is reported only when no double click can follow any more.
    QTRY_COMPARE(h.selected, QStringList({"/d/B.dxf"}));
    h.selected.clear();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(h.opened, QStringList({"/d/B.dxf"}));
    // Waits longer than the double click interval. A selection still pending from the first press
    // would arrive in that time, and the list must stay empty.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QCOMPARE(h.selected, QStringList());
}

void TestResultPanel::validateButton() {
    Harness h;
    QPushButton* button = h.panel.validateButton();
    QCOMPARE(button->text(), "校验");
    button->click();
    QCOMPARE(h.validations, 1);
    h.state.setValidating(true);
    QVERIFY(!button->isEnabled());
    // click() on a disabled button does nothing, so the count must stay at one.
    button->click();
    QCOMPARE(h.validations, 1);
    h.state.setValidating(false);
    QVERIFY(button->isEnabled());
}

// A click on a field's cell marks that field's own box; elsewhere on the row, or
// on a field without a box, the record's region as before.
void TestResultPanel::fieldCellMarksItsBox() {
    Harness h;
    QList<QList<double>> marks;
    // Replaces the harness's own handler, as this test needs the highlight the panel hands over
    // and not the file path.
    h.panel.onSelect = [&](const ParsingRecord& r) { marks << r.highlight.value_or(QList<double>{}); };
    // Two entries are broken on purpose: 坏的 has two numbers instead of four, and 材料 has a text. 材料
    // still exists as a field, so clicking its cell tests a field without a box.
    h.state.setRecords({record(R"({"file":"/d/A.dxf","file_name":"A","fields":{"图号":"A-1","材料":"Q235","客户":"甲"},
        "highlight":[0,0,100,50],"field_boxes":{"图号":[60,5,90,10],"客户":[1,2,3,4],"坏的":[1,2],"材料":"x"}})")});
    QCOMPARE(h.model()->recordAt(0).fieldBoxes.size(), 2);  // malformed entries skipped
    // Adds up the widths of the columns to the left and goes 5 pixels into the cell. For 图号 that
    // is 130 + 110 + 5 = 245. Gives -1 for an unknown header.
    const auto contentXOf = [&](const QString& header) {
        int x = 0;
        for (const QString& hd : h.model()->headers()) {
            if (hd == header) return x + 5;
            x += ResultTableModel::_colWidth(hd);
        }
        return -1;
    };
    for (const QString& header : {QStringLiteral("图号"), QStringLiteral("客户"), QStringLiteral("材料"), QStringLiteral("源文件名")}) {
        h.panel.clickRow(0, contentXOf(header));
        QTRY_COMPARE(marks.size(), 1);
        // Taking the mark out empties the list, so the wait for exactly one works again on the
        // next round.
        const QList<double> mark = marks.takeFirst();
        // The extra brackets around the list keep its commas from splitting the macro's arguments.
        if (header == "图号") QCOMPARE(mark, (QList<double>{60, 5, 90, 10}));
        else if (header == "客户") QCOMPARE(mark, (QList<double>{1, 2, 3, 4}));
        else QCOMPARE(mark, (QList<double>{0, 0, 100, 50}));
    }
    // Through the mouse, scrolled sideways: the cell under the pointer counts.
    QListView* view = h.panel.view();
    // Narrower than the columns together, so that there is something to scroll; the events must
    // run before the scroll bar knows its new range.
    h.panel.resize(300, 400);
    QApplication::processEvents();
    // Scrolls to 780, the left edge of 客户. The click at x = 10 then means 790 in the content, well
    // inside that column. Without the scroll offset it would hit the first column.
    view->horizontalScrollBar()->setValue(contentXOf("客户") - 5);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, view->visualRect(h.model()->index(0)).center().y()));
    QTRY_COMPARE(marks.size(), 1);
    QCOMPARE(marks.first(), (QList<double>{1, 2, 3, 4}));
}

void TestResultPanel::sortSearchAndCopy() {
    Harness h;
    QList<ParsingRecord> records = {
        record(R"({"file":"/d/1.dxf","file_name":"1","fields":{"图号":"KV-10","数量":"12","零件名称":"轴"},"confidence":0.9})"),
        record(R"({"file":"/d/2.dxf","file_name":"2","fields":{"图号":"KV-9","数量":"3","零件名称":"端盖"},"confidence":0.5})"),
        record(R"({"file":"/d/3.dxf","file_name":"3","status":"failed","fields":{"数量":"100"},"fail_reason":"坏\t了"})"),
    };
    h.state.setRecords(records);
    const int drawingNo = int(h.model()->headers().indexOf("图号"));
    const int quantity = int(h.model()->headers().indexOf("数量"));
    // Each call acts like a click on the header: ascending, then descending, then unsorted.
    h.panel.sortBy(drawingNo);  // natural order, empty cells last
    QCOMPARE(h.shownNames(), QStringList({"2", "1", "3"}));
    h.panel.sortBy(drawingNo);
    // Descending puts KV-10 before KV-9, but the record without a 图号 stays last; empty cells do
    // not move to the top.
    QCOMPARE(h.shownNames(), QStringList({"1", "2", "3"}));
    h.panel.sortBy(drawingNo);  // third click: engine order again
    QCOMPARE(h.shownNames(), QStringList({"1", "2", "3"}));
    h.panel.sortBy(quantity);  // numbers as numbers: 3 < 12 < 100
    QCOMPARE(h.shownNames(), QStringList({"2", "1", "3"}));
    // The sort stays through a new record list and combines with the filter box.
    h.state.setRecords(records);
    QCOMPARE(h.shownNames(), QStringList({"2", "1", "3"}));
    // The search ignores case ("kv-" finds KV-9), looks at shown texts such as the status label,
    // and treats blanks as no search. Matches keep the sorted order. The row without a match comes
    // last, because the two checks after the loop rely on it.
    for (const auto& [text, names] : QList<QPair<QString, QStringList>>{
             {"kv-", {"2", "1"}}, {"端盖", {"2"}}, {"解析失败", {"3"}}, {"  ", {"2", "1", "3"}}, {"无此", {}}}) {
        h.panel.searchBox()->setText(text);
        QCOMPARE(h.shownNames(), names);
    }
    QCOMPARE(h.panel.emptyText(), "当前筛选条件下无记录");
    QCOMPARE(h.panel.counterText(), "0/3");
    h.panel.searchBox()->clear();
    // Ctrl+C: the selected rows as tab-separated cells, a tab inside a value made a blank.
    QListView* view = h.panel.view();
    // Selected from the bottom up on purpose: the copied lines must still come in the order of the
    // rows.
    view->selectionModel()->select(h.model()->index(2), QItemSelectionModel::Select);
    view->selectionModel()->select(h.model()->index(0), QItemSelectionModel::Select);
    // A key sequence needs an active window and the focus in the list.
    h.panel.activateWindow();
    view->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&h.panel));
    // Emptied first, so that text left over from elsewhere cannot pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keySequence(view, QKeySequence::Copy);
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    // One line per selected row; the headers are not copied along.
    QCOMPARE(lines.size(), 2);
    const QStringList first = lines.at(0).split('\t'), last = lines.at(1).split('\t');
    QCOMPARE(first.size(), h.model()->headers().size());
    QCOMPARE(first.at(drawingNo), "KV-9");
    QCOMPARE(last.at(int(h.model()->headers().indexOf("失败原因"))), "坏 了");
}

void TestResultPanel::keyboardMovesThePreview() {
    Harness h;
    h.state.setEnableBom(true);
    h.state.setRecords(sampleRecords());
    QListView* view = h.panel.view();
    view->setFocus();
    // The rows are A, B, B's toggle, then C. Becoming current may already report A, so the list is
    // cleared before the keys are pressed.
    view->setCurrentIndex(h.model()->index(0));
    h.selected.clear();
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(h.selected, QStringList({"/d/B.dxf"}));  // at once: no double click to wait for
    QTest::keyClick(view, Qt::Key_Down);  // B's BOM toggle line: not a record
    // Stepping on the toggle line reports nothing, and the last record stays the chosen one; the
    // next step reaches C.
    QCOMPARE(h.selected, QStringList({"/d/B.dxf"}));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(h.selected, QStringList({"/d/B.dxf", "/d/C.dxf"}));
}

QTEST_MAIN(TestResultPanel)
#include "tst_result_panel.moc"
