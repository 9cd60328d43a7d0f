/*
 * Checks how a log entry is written as text, read from JSON and laid out in the log strip. The
 * text tests use fixed times, so each expected string can be compared exactly. Reading is driven
 * by data rows that either give an entry with defaults filled in or throw on a wrong type. The
 * layout tests measure with the theme's own font and not with fixed pixel positions, so they hold
 * for whatever font is installed.
 */
#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>
#include <QtTest>

#include "models/json_read.h"
#include "models/log_item.h"
#include "ui/controllers/log_controller.h"
#include "ui/theme.h"
#include "ui/widgets/log_list_model.h"
#include "ui/widgets/log_panel.h"

using namespace kovela;

class TestLogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textForms();
    void fromJson_data();
    void fromJson();
    void levelColumn();
    void columnsNeverTouchOrClip_data();
    void columnsNeverTouchOrClip();
    void suggestedName();
};

void TestLogs::textForms() {
    // The 900 milliseconds are cut off, not rounded: the text says 09:05:02, not 09:05:03.
    const LogItem item{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2, 900)), "warning", "图纸 a.dxf"};
    QCOMPARE(item.timeText(), "09:05:02");
    QCOMPARE(item.fileTimeText(), "2024-03-07 09:05:02");
    QCOMPARE(item.line(), "[2024-03-07 09:05:02] [warning] 图纸 a.dxf");
    QCOMPARE(item.dailyFileName(), "20240307.log");
    // Just before and after midnight: two different daily files.
    const LogItem late{QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 900)), "info", ""};
    const LogItem early{QDateTime(QDate(2024, 3, 8), QTime(0, 0, 0, 100)), "info", ""};
    QCOMPARE(late.dailyFileName(), "20240307.log");
    QCOMPARE(early.dailyFileName(), "20240308.log");
    // The year is written without padding, so 812 stays three digits in the text form.
    const LogItem year{QDateTime(QDate(812, 1, 2), QTime(1, 2, 3)), "info", ""};
    QCOMPARE(year.fileTimeText(), "812-01-02 01:02:03");
    // In JSON the time is a number of milliseconds since the epoch, so the fraction of a second
    // survives there.
    QCOMPARE(item.toJson()["time"].get<double>(), double(item.time.toMSecsSinceEpoch()));
}

void TestLogs::fromJson_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("message");
    // The fraction .9 is dropped on reading, giving 1709802302123, the same value as the
    // whole-number row.
    QTest::newRow("full") << QByteArray(R"({"time":1709802302123.9,"level":"error","message":"坏"})") << true << "error" << "坏";
    QTest::newRow("whole-number time") << QByteArray(R"({"time":1709802302123})") << true << "info" << "";
    QTest::newRow("empty") << QByteArray("{}") << true << "info" << "";
    // Null counts as absent: the level becomes "info", the message is empty and the time is the
    // current one.
    QTest::newRow("nulls") << QByteArray(R"({"time":null,"level":null,"message":null})") << true << "info" << "";
    // A present value of the wrong type is an error and does not fall back to the default.
    QTest::newRow("time as text") << QByteArray(R"({"time":"now"})") << false << "" << "";
    QTest::newRow("level as number") << QByteArray(R"({"level":3})") << false << "" << "";
    QTest::newRow("message as list") << QByteArray(R"({"message":[1]})") << false << "" << "";
}

void TestLogs::fromJson() {
    QFETCH(QByteArray, text);
    const OJson json = OJson::parse(text.toStdString());
    QFETCH(bool, ok);
    QFETCH(QString, level);
    QFETCH(QString, message);
    if (!ok) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, LogItem::fromJson(json));
        return;
    }
    // Taken before parsing, as a lower bound for entries that have no time of their own and
    // receive the current one.
    const QDateTime before = QDateTime::currentDateTime();
    const LogItem item = LogItem::fromJson(json);
    QCOMPARE(item.level, level);
    QCOMPARE(item.message, message);
    if (json.contains("time") && json["time"].is_number()) QCOMPARE(item.time.toMSecsSinceEpoch(), 1709802302123);
    else QVERIFY(item.time >= before.addMSecs(-1));
}

void TestLogs::levelColumn() {
    // Levels are put in capitals and padded to seven characters, the length of WARNING. Longer
    // ones are kept whole.
    QCOMPARE(LogListModel::levelText("info"), "INFO   ");
    QCOMPARE(LogListModel::levelText("warning"), "WARNING");
    QCOMPARE(LogListModel::levelText("critical!"), "CRITICAL!");
}

// In the strip's own font, "11:12:30" and "INFO" must not run together, and
// "WARNING" (or any longer level) must fit its column.
void TestLogs::columnsNeverTouchOrClip_data() {
    QTest::addColumn<QString>("level");
    QTest::newRow("info") << "info";
    QTest::newRow("warning") << "warning";
    QTest::newRow("error") << "error";
    QTest::newRow("longer level") << "critical_failure";
}

void TestLogs::columnsNeverTouchOrClip() {
    QFETCH(QString, level);
    const QFont regular = theme::uiFont();
    QFont bold = regular;
    bold.setBold(true);
    // Time and level are measured with different metrics because the level is drawn in bold, which
    // can be wider.
    const QFontMetrics rm(regular), bm(bold);
    const QString text = LogListModel::levelText(level);
    // The row starts at 4 and not at 0, so columns that ignored the row's own left edge would show
    // up.
    const QRect row(4, 0, 600, 20);
    const LogLineColumns c = LogLineColumns::of(row, rm, bm, text);
    QVERIFY2(c.time.left() + rm.horizontalAdvance("11:12:30") + 4 <= c.level.left(), "time runs into the level");
    // The padding blanks are trimmed because only the visible letters, plus 4 pixels of space,
    // have to fit.
    QVERIFY2(bm.horizontalAdvance(text.trimmed()) + 4 <= c.level.width(), qPrintable(text + " is clipped"));
    QVERIFY(c.message.left() > c.level.right());
    // The message takes all the width that remains, up to the last pixel of the row, 603 here.
    QCOMPARE(c.message.right(), row.right());
    // The usual levels share one column, so their messages line up.
    if (level != "critical_failure")
        QCOMPARE(c.message.left(), LogLineColumns::of(row, rm, bm, LogListModel::levelText("info")).message.left());
}

void TestLogs::suggestedName() {
    // Date and time both go into the name without separators inside them, and single digits are
    // padded: 9:05:02 becomes 090502.
    QCOMPARE(LogController::suggestedLogName(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2))), "kovela_log_20240307_090502.txt");
}

QTEST_MAIN(TestLogs)
#include "tst_logs.moc"
