/*
 * Checks how records and the run summary are read from JSON, how they turn into display texts, and
 * how a finished task's records reach the main window. The reading tests feed literals to
 * fromJson() and compare the result with one flattened string, or expect an exception. The loading
 * tests attach a MainWindow to a scripted server, set resultTaskId and wait for _loadRecords().
 * They then look at the state's records, file statuses and log, and at the requests the server
 * saw. The route and the task id have to be in place before the load starts.
 */
#include <QDateTime>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "models/parsing_result.h"
#include "services/process_communicator.h"
#include "support/scripted_server.h"
#include "support/test_support.h"
#include "ui/controllers/results_controller.h"
#include "ui/main_state.h"
#include "ui/main_window.h"

using namespace kovela;

namespace {

ParsingRecord record(const char* json) { return ParsingRecord::fromJson(OJson::parse(json)); }

// Joins level and message with a bar, so one comparison covers both, as in "error|结果获取失败：任务不存在".
QStringList logMessages(const MainState* s) {
    QStringList out;
    for (const LogItem& l : s->logs) out << l.level + '|' + l.message;
    return out;
}

}  // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reading_data();
    void reading();
    void wrongTypeFails_data();
    void wrongTypeFails();
    void warningsFromBomRows();
    void elapsedTexts_data();
    void elapsedTexts();
    void parsedAtText();
    void summary();
    void loadRecordsMarksFilesByOutcome();
    void loadRecordsFailures_data();
    void loadRecordsFailures();
    void loadRecordsWithoutTaskDoesNothing();
};

// Each row gives a reply and the nine parts that reading() joins with bars. Parts missing from the
// reply show their defaults: status "success", source "cad", zero for numbers and list sizes,
// "none" for the highlight.
void TestRecords::reading_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");  // file|status|source|page|confidence|warnings|bom|highlight|fields
    QTest::newRow("empty object") << QByteArray("{}") << "|success|cad|0|0|0|0|none|";
    // An explicit null must read like an absent member; it is not a wrong type.
    QTest::newRow("nulls give defaults") << QByteArray(R"({"file":null,"status":null,"fields":null,"bom":null,"highlight":null})")
                                         << "|success|cad|0|0|0|0|none|";
    // A fractional page index is cut, not rounded: 2.9 gives 2.
    QTest::newRow("page index truncated") << QByteArray(R"({"page_index":2.9,"source":"pdf_ocr"})") << "|success|pdf_ocr|2|0|0|0|none|";
    // Members meant as text take a number or a boolean: 12 becomes "12" and true becomes "true".
    // The two warnings count although one of them is a number. The fields come out in the order of
    // the reply, not sorted by name.
    QTest::newRow("values to text, fields keep reply order")
        << QByteArray(R"({"file":12,"status":true,"fields":{"材料":"Q235","图号":"A-1","客户":7},"confidence":0.75,
                          "warnings":[1,"w"],"bom":[{"seq":1}],"highlight":[1,2,3.5,4],"page_png":"x.png"})")
        << "12|true|cad|0|0.75|2|1|1,2,3.5,4|材料=Q235;图号=A-1;客户=7";
    // Numbers read as the shortest text that gives the same number back.
    QTest::newRow("numbers as text") << QByteArray(R"({"fields":{"重量":0.1,"和":0.30000000000000004,"比例":1.5e-7,"大":1e20}})")
                                     << "|success|cad|0|0|0|0|none|重量=0.1;和=0.30000000000000004;比例=1.5e-07;大=1e+20";
}

void TestRecords::reading() {
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const ParsingRecord r = ParsingRecord::fromJson(OJson::parse(json.constData()));
    QStringList highlight, fields;
    // QString::number() writes six significant digits at most, which is enough for the values used
    // here, such as 3.5.
    if (r.highlight) for (double v : *r.highlight) highlight << QString::number(v);
    for (const auto& [k, v] : r.fields) fields << k + '=' + v;
    const QString got = QStringList{r.file, r.status, r.source, QString::number(r.pageIndex), QString::number(r.confidence),
                                    QString::number(r.warnings.size()), QString::number(r.bom.size()),
                                    r.highlight ? highlight.join(',') : QStringLiteral("none"), fields.join(';')}
                            .join('|');
    QCOMPARE(got, expected);
    // Asking for a field the record lacks gives an empty text and does not fail.
    QCOMPARE(r.field("不存在"), QString());
}

// Text members take numbers, but the reverse is refused: a number in quotes is not converted. The
// summary column picks the reader, so true sends the row to DrawingResultData.
void TestRecords::wrongTypeFails_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("summary");
    QTest::newRow("confidence as text") << QByteArray(R"({"confidence":"0.9"})") << false;
    QTest::newRow("fields as array") << QByteArray(R"({"fields":["a"]})") << false;
    QTest::newRow("bom row not an object") << QByteArray(R"({"bom":[1]})") << false;
    QTest::newRow("highlight of texts") << QByteArray(R"({"highlight":["1"]})") << false;
    QTest::newRow("page index as text") << QByteArray(R"({"page_index":"2"})") << false;
    QTest::newRow("summary error as number") << QByteArray(R"({"error":5})") << true;
    QTest::newRow("summary count as text") << QByteArray(R"({"file_count":"3"})") << true;
}

void TestRecords::wrongTypeFails() {
    QFETCH(QByteArray, json);
    QFETCH(bool, summary);
    const OJson o = OJson::parse(json.constData());
    // The flag stays false if the reader returns normally. Any std::exception counts, so the test
    // does not depend on a particular JSON error type.
    bool threw = false;
    try {
        if (summary) DrawingResultData::fromJson(o);
        else ParsingRecord::fromJson(o);
    } catch (const std::exception&) {
        threw = true;
    }
    QVERIFY(threw);
}

// A BOM row without warnings leaves the record clean. One row with a warning is enough to mark the
// whole record, even if the record's own list is empty.
void TestRecords::warningsFromBomRows() {
    QVERIFY(!record(R"({"bom":[{"seq":"1"}]})").hasWarning());
    QVERIFY(record(R"({"bom":[{"seq":"1"},{"seq":"2","warnings":["数量缺失"]}]})").hasWarning());
    QVERIFY(record(R"({"warnings":["x"]})").hasWarning());
}

// The two texts differ only when no time was spent: the record shows nothing, the summary shows
// zero minutes and seconds. 0.4 is above zero, so both show "0 秒" after rounding.
void TestRecords::elapsedTexts_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("recordText");
    QTest::addColumn<QString>("summaryText");
    QTest::newRow("0") << 0.0 << "" << "0 分 0 秒";
    QTest::newRow("0.4") << 0.4 << "0 秒" << "0 秒";
    // Rounding has to come before the split into units: 59.6 becomes 60 and then one minute, never
    // "60 秒".
    QTest::newRow("59.6 rounds up to a minute") << 59.6 << "1 分 0 秒" << "1 分 0 秒";
    QTest::newRow("75") << 75.0 << "1 分 15 秒" << "1 分 15 秒";
    QTest::newRow("3600") << 3600.0 << "1 小时 0 分" << "1 小时 0 分";
    // 7384 is 2 × 3600 + 3 × 60 + 4. From one hour up the seconds are left out.
    QTest::newRow("7384") << 7384.0 << "2 小时 3 分" << "2 小时 3 分";
    QTest::newRow("negative reads as nothing spent") << -3.0 << "" << "0 分 0 秒";
}

void TestRecords::elapsedTexts() {
    QFETCH(double, seconds);
    QFETCH(QString, recordText);
    QFETCH(QString, summaryText);
    ParsingRecord r;
    r.elapsedSec = seconds;
    DrawingResultData d;
    d.elapsedSec = seconds;
    QCOMPARE(r.elapsedText(), recordText);
    QCOMPARE(d.elapsedText(), summaryText);
}

void TestRecords::parsedAtText() {
    ParsingRecord r;
    // A record that was never given a time shows an empty text, not the epoch.
    QCOMPARE(r.parsedAtText(), QString());
    // 2024-03-07 09:05:02 local time, with a fraction that must not show.
    const QDateTime local(QDate(2024, 3, 7), QTime(9, 5, 2));
    // parsedAt counts seconds since the epoch. Building it from a local date keeps the expected
    // text the same in every time zone.
    r.parsedAt = double(local.toMSecsSinceEpoch()) / 1000.0 + 0.25;
    QCOMPARE(r.parsedAtText(), "2024-03-07 09:05:02");
}

void TestRecords::summary() {
    const auto read = [](const char* json) { return DrawingResultData::fromJson(OJson::parse(json)); };
    // Only a JSON true counts as success. The text "true" and the number 1 read as false, without
    // an exception.
    QVERIFY(!read(R"({"success":"true"})").success);
    QVERIFY(!read(R"({"success":1})").success);
    QVERIFY(read(R"({"success":true})").success);
    const DrawingResultData d = read(R"({"success":true,"output_path":"/o.xlsx","file_count":3.7,"success_count":2,
                                        "fail_count":1,"elapsed_sec":75,"version":"1","status":"done"})");
    QCOMPARE(d.outputPath, "/o.xlsx");
    QCOMPARE(d.fileCount, 3);
    QCOMPARE(d.elapsedText(), "1 分 15 秒");
}

// Paths match exactly; a file whose every record failed is shown failed, one
// with any record that did not fail is done.
void TestRecords::loadRecordsMarksFilesByOutcome() {
    test::Sandbox box;
    test::ScriptedServer server;
    server.route("/api/results/t1",
                 {200, "application/json",
                  R"({"records":[{"file":"d:\\a.dxf","file_name":"a.dxf"},{"file":"D:\\b.dxf","file_name":"b.dxf"},
                                 {"file":"D:\\b.dxf","layout":"Layout2"},
                                 {"file":"D:\\bad.dxf","status":"failed","fail_reason":"文件已损坏"},
                                 {"file":"D:\\half.dxf","status":"failed"},{"file":"D:\\half.dxf","status":"cached"},
                                 {"file":"D:\\c.dxf","status":"failed"},{"file":"D:\\c.dxf","status":"failed"}]})"});
    MainWindow window;
    // Points the window's requests at the scripted server, so this must come before the load.
    window.communicator()->attachForTesting(server.serverPort());
    MainState* state = window.state();
    // c.dxf starts as done, which shows that a load also overwrites an earlier outcome.
    state->setFiles({FileEntry{"D:\\a.dxf"}, FileEntry{"D:\\b.dxf"}, FileEntry{"D:\\c.dxf", true, "done"},
                     FileEntry{"D:\\bad.dxf"}, FileEntry{"D:\\half.dxf"}});
    state->resultTaskId = "t1";
    QSignalSpy recordsSpy(state, &MainState::recordsChanged);
    test::wait(window.results()->_loadRecords());
    // The whole list is announced once, not once per record.
    QCOMPARE(recordsSpy.count(), 1);
    QCOMPARE(state->records.size(), 8);
    QCOMPARE(state->records.at(2).layout, "Layout2");
    QStringList statuses;
    for (const FileEntry& e : state->files) statuses << e.status;
    // a.dxf stays pending because the reply spells its drive with a small d. half.dxf has one
    // failed and one cached record, so it is done. Both records of c.dxf failed, so it turns to
    // error.
    QCOMPARE(statuses, QStringList({"pending", "done", "error", "error", "done"}));
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.at(0).target, "/api/results/t1");
}

void TestRecords::loadRecordsFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logLine");
    // The server's own detail text is used when there is one; the next row, without it, falls back
    // to a text naming the path.
    QTest::newRow("unknown task") << 404 << QByteArray(R"({"detail":"任务不存在"})") << "error|结果获取失败：任务不存在";
    QTest::newRow("plain 500") << 500 << QByteArray("{}") << "error|结果获取失败：请求失败: /api/results/t1";
    // One bad entry refuses the whole reply, although the entry before it is well formed.
    QTest::newRow("record of the wrong type") << 200 << QByteArray(R"({"records":[{"file":"/a.dxf"},"x"]})")
                                              << "error|结果获取失败：字段类型错误: record";
    QTest::newRow("confidence as text") << 200 << QByteArray(R"({"records":[{"confidence":"high"}]})")
                                        << "error|结果获取失败：字段类型错误: confidence";
}

void TestRecords::loadRecordsFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, logLine);
    test::Sandbox box;
    test::ScriptedServer server;
    server.route("/api/results/t1", {status, "application/json", body});
    MainWindow window;
    window.communicator()->attachForTesting(server.serverPort());
    MainState* state = window.state();
    state->setFiles({FileEntry{"/a.dxf"}});
    // An earlier record is put in place first, so that a failed load can be seen to leave it
    // alone.
    state->setRecords({record(R"({"file":"/old.dxf"})")});
    state->resultTaskId = "t1";
    test::wait(window.results()->_loadRecords());
    QCOMPARE(logMessages(state).constLast(), logLine);
    QCOMPARE(state->records.size(), 1);
    QCOMPARE(state->records.at(0).file, "/old.dxf");
    QCOMPARE(state->files.at(0).status, "pending");
}

void TestRecords::loadRecordsWithoutTaskDoesNothing() {
    test::Sandbox box;
    test::ScriptedServer server;
    MainWindow window;
    window.communicator()->attachForTesting(server.serverPort());
    // Counted beforehand, because the window may already have written log lines while it was being
    // built.
    const qsizetype logs = window.state()->logs.size();
    test::wait(window.results()->_loadRecords());
    QVERIFY(server.requests.isEmpty());
    QCOMPARE(window.state()->logs.size(), logs);
}

// The test class is declared in a .cpp file, so its moc output has to be included after the
// declaration.
QTEST_MAIN(TestRecords)
#include "tst_records.moc"
