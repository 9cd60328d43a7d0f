// The typed readings of the engine's replies: what a member that is missing,
// null or of the wrong kind turns into, one table per reply.
#include <QtTest>
#include <nlohmann/json.hpp>

#include "models/ai_replies.h"
#include "models/automation_replies.h"
#include "models/engine_replies.h"
#include "models/json_read.h"
#include "models/template_json.h"

using namespace kovela;

namespace {
// Malformed text throws here, before a reading is tried. The tables below rely on OJson keeping
// members in the order they were written.
OJson parse(const QByteArray& text) { return OJson::parse(text.toStdString()); }
}  // namespace

// Each test fetches its columns by name and type, so a column renamed or retyped in a _data slot
// must be changed in the matching QFETCH too.
class TestEngineReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opResult_data();
    void opResult();
    void progress_data();
    void progress();
    void validation_data();
    void validation();
    void sampleFiles_data();
    void sampleFiles();
    void pdfPages_data();
    void pdfPages();
    void regionTexts_data();
    void regionTexts();
    void pageRegionTexts_data();
    void pageRegionTexts();
    void health_data();
    void health();
    void aiTest_data();
    void aiTest();
    void aiValidate_data();
    void aiValidate();
    void aiTemplate_data();
    void aiTemplate();
    void snapshotFailedFile_data();
    void snapshotFailedFile();
    void titleBlockLines_data();
    void titleBlockLines();
    void valueText();
    void templateConfigKeepsOrder();
};

// ---- OpResult: success only for the literal true; texts of any value

void TestEngineReplies::opResult_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("error");  // "-" for none
    QTest::addColumn<QString>("path");   // "-" for none
    QTest::addColumn<QString>("paths");  // joined with "|", "-" for none
    // A bare literal is stored as a QString, so the reply column needs an explicit QByteArray
    // while the text columns do not.
    QTest::newRow("empty") << QByteArray("{}") << false << "-" << "-" << "-";
    QTest::newRow("success as text") << QByteArray(R"({"success":"true"})") << false << "-" << "-" << "-";
    // The number 1 does not count as success, yet the error next to it is still read.
    QTest::newRow("success as 1") << QByteArray(R"({"success":1,"error":"x"})") << false << "x" << "-" << "-";
    // A null member reads the same as an absent one.
    QTest::newRow("null members") << QByteArray(R"({"success":true,"error":null,"path":null,"paths":null})") << true << "-" << "-" << "-";
    QTest::newRow("number error") << QByteArray(R"({"success":false,"error":0.1})") << false << "0.1" << "-" << "-";
    // A paths member of the wrong kind is dropped without an error, and the rest of the reply is
    // kept.
    QTest::newRow("paths not a list") << QByteArray(R"({"success":true,"path":"/a","paths":"/b"})") << true << "-" << "/a" << "-";
    // Elements that are not texts are converted, not skipped, so the list keeps its length.
    QTest::newRow("paths of any values") << QByteArray(R"({"success":true,"paths":["/a",2,true]})") << true << "-" << "-" << "/a|2|true";
}

void TestEngineReplies::opResult() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, success);
    QFETCH(QString, error);
    QFETCH(QString, path);
    QFETCH(QString, paths);
    const OpResult r = OpResult::fromJson(parse(reply));
    QCOMPARE(r.success, success);
    QCOMPARE(r.error.value_or("-"), error);
    QCOMPARE(r.path.value_or("-"), path);
    // An empty list would join to an empty text, which keeps it apart from "-" for no list at all.
    QCOMPARE(r.paths ? r.paths->join('|') : QString("-"), paths);
}

// ---- TaskProgress: a wrong kind of "progress" or "message" is an error

void TestEngineReplies::progress_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<double>("percent");  // -1 for none
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    // The percent column is declared double and QtTest checks the stored type, so the value is
    // written -1.0, not -1.
    QTest::newRow("empty") << QByteArray("{}") << false << -1.0 << "" << "";
    QTest::newRow("full") << QByteArray(R"({"progress":42.5,"message":"m","status":"running"})") << false << 42.5 << "m" << "running";
    // Null counts as no progress and does not throw. A numeric status is converted to "7", more
    // lenient than the treatment of message below.
    QTest::newRow("null progress") << QByteArray(R"({"progress":null,"status":7})") << false << -1.0 << "" << "7";
    // In rows that throw, the remaining columns are only filler: the test returns before comparing
    // them.
    QTest::newRow("progress as text") << QByteArray(R"({"progress":"42"})") << true << 0.0 << "" << "";
    QTest::newRow("message as number") << QByteArray(R"({"message":3})") << true << 0.0 << "" << "";
}

void TestEngineReplies::progress() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, throws);
    QFETCH(double, percent);
    QFETCH(QString, message);
    QFETCH(QString, status);
    if (throws) {
        // Only JsonTypeError passes, so a row whose text fails to parse with some other exception
        // is not mistaken for a rejected kind.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, TaskProgress::fromJson(parse(reply)));
        return;
    }
    const TaskProgress p = TaskProgress::fromJson(parse(reply));
    // Maps a missing percent to the -1 of the table. A reply that really said -1 would look the
    // same.
    QCOMPARE(p.percent.value_or(-1), percent);
    QCOMPARE(p.message, message);
    QCOMPARE(p.status, status);
}

// ---- ValidationResult

void TestEngineReplies::validation_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("warnings");
    QTest::addColumn<QString>("error");  // "-" for none
    // A missing warnings member reads as the text "0", while a null one, in a row below, reads as
    // "null".
    QTest::newRow("empty") << QByteArray("{}") << false << false << 0 << "0" << "-";
    // A numeric error is ignored here, whereas OpResult turns the number into text.
    QTest::newRow("error as number") << QByteArray(R"({"success":false,"error":5})") << false << false << 0 << "0" << "-";
    QTest::newRow("error text") << QByteArray(R"({"success":false,"error":"坏"})") << false << false << 0 << "0" << "坏";
    QTest::newRow("checked") << QByteArray(R"({"success":true,"records":[{"file":"/a.dxf"}],"warnings":3})") << false << true << 1 << "3" << "-";
    QTest::newRow("warnings null") << QByteArray(R"({"success":true,"warnings":null})") << false << true << 0 << "null" << "-";
    // Unlike a missing records member, which gives no records, one of the wrong kind makes the
    // whole reading throw.
    QTest::newRow("records not a list") << QByteArray(R"({"success":true,"records":{}})") << true << true << 0 << "" << "-";
}

void TestEngineReplies::validation() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, throws);
    QFETCH(bool, success);
    QFETCH(int, records);
    QFETCH(QString, warnings);
    QFETCH(QString, error);
    if (throws) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, ValidationResult::fromJson(parse(reply)));
        // There is no result to compare once the reading has thrown, so the row ends here.
        return;
    }
    const ValidationResult v = ValidationResult::fromJson(parse(reply));
    QCOMPARE(v.success, success);
    QCOMPARE(v.records.size(), records);
    QCOMPARE(v.warnings, warnings);
    QCOMPARE(v.error.value_or("-"), error);
}

// ---- SampleFiles

void TestEngineReplies::sampleFiles_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("files");
    // The error is a plain text here, so a missing one reads as empty and there is no "-" for
    // none.
    QTest::newRow("empty") << QByteArray("{}") << false << false << "" << QStringList();
    QTest::newRow("refused") << QByteArray(R"({"success":false,"error":"磁盘满"})") << false << false << "磁盘满" << QStringList();
    // The null element becomes an empty text and is not dropped, so the other files keep their
    // positions.
    QTest::newRow("files") << QByteArray(R"({"success":true,"files":["/t/a.dxf",null]})") << false << true << "" << QStringList{"/t/a.dxf", ""};
    QTest::newRow("no files") << QByteArray(R"({"success":true})") << false << true << "" << QStringList();
    // Files of the wrong kind throw, although a missing files member in the row above reads as an
    // empty list.
    QTest::newRow("files not a list") << QByteArray(R"({"success":true,"files":"/t/a.dxf"})") << true << true << "" << QStringList();
}

void TestEngineReplies::sampleFiles() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, throws);
    QFETCH(bool, success);
    QFETCH(QString, error);
    QFETCH(QStringList, files);
    if (throws) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, SampleFiles::fromJson(parse(reply)));
        return;
    }
    const SampleFiles s = SampleFiles::fromJson(parse(reply));
    QCOMPARE(s.success, success);
    QCOMPARE(s.error, error);
    QCOMPARE(s.files, files);
}

// ---- PdfPages: never fails; what cannot be read is size 0

void TestEngineReplies::pdfPages_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::newRow("no pages") << QByteArray("{}") << 0 << 0.0 << 0.0;
    // An object in place of the list is not taken as a single page, even though it has a width.
    QTest::newRow("pages not a list") << QByteArray(R"({"pages":{"width":1}})") << 0 << 0.0 << 0.0;
    QTest::newRow("first page") << QByteArray(R"({"pages":[{"width":595.28,"height":841.89}]})") << 0 << 595.28 << 841.89;
    // The index counts from zero: 1 picks the 842 by 595 page.
    QTest::newRow("second page") << QByteArray(R"({"pages":[{"width":1,"height":1},{"width":842,"height":595}]})") << 1 << 842.0 << 595.0;
    // An index past the end or below zero gives size 0 by 0 instead of an error, so a caller must
    // treat zero as unknown.
    QTest::newRow("beyond the list") << QByteArray(R"({"pages":[{"width":1,"height":1}]})") << 3 << 0.0 << 0.0;
    QTest::newRow("negative index") << QByteArray(R"({"pages":[{"width":1,"height":1}]})") << -1 << 0.0 << 0.0;
    // The text "595" is not converted to a number, and null gives 0 as well.
    QTest::newRow("size as text") << QByteArray(R"({"pages":[{"width":"595","height":null}]})") << 0 << 0.0 << 0.0;
    QTest::newRow("page not an object") << QByteArray(R"({"pages":[7]})") << 0 << 0.0 << 0.0;
}

void TestEngineReplies::pdfPages() {
    QFETCH(QByteArray, reply);
    QFETCH(int, index);
    QFETCH(double, width);
    QFETCH(double, height);
    const PdfPageSize size = PdfPages::fromJson(parse(reply)).page(index);
    // QCOMPARE allows a tiny relative difference between doubles, but against an expected 0 it
    // passes only on exactly 0.
    QCOMPARE(size.width, width);
    QCOMPARE(size.height, height);
}

// ---- RegionTexts: fields in reply order, every value as text

void TestEngineReplies::regionTexts_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("fields");  // "label=value" joined with "|"
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("empty") << QByteArray("{}") << "" << QStringList();
    // Both members have the wrong container kind, a list for fields and an object for texts. Each
    // reads as empty and nothing is thrown.
    QTest::newRow("wrong kinds") << QByteArray(R"({"fields":[1],"texts":{"a":1}})") << "" << QStringList();
    // The expected text fixes the order of the fields as sent, 图号 before 材料. The real 3.5 and the
    // number 2 become text, and null becomes an empty text.
    QTest::newRow("reply order") << QByteArray(R"({"fields":{"图号":"KV-1","材料":3.5},"texts":["a",2,null]})")
                                 << "图号=KV-1|材料=3.5" << QStringList{"a", "2", ""};
}

void TestEngineReplies::regionTexts() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, fields);
    QFETCH(QStringList, texts);
    const RegionTexts r = RegionTexts::fromJson(parse(reply));
    QStringList pairs;
    // Joining in iteration order, without sorting, is what lets the comparison notice a changed
    // field order.
    for (const auto& [label, value] : r.fields) pairs << label + '=' + value;
    QCOMPARE(pairs.join('|'), fields);
    QCOMPARE(r.texts, texts);
}

// ---- PageRegionTexts: the diagnosis only from an object

void TestEngineReplies::pageRegionTexts_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("diagnosis");  // "-" for none, else vec|ocr|words|logs…
    QTest::newRow("empty") << QByteArray("{}") << QStringList() << "-";
    QTest::newRow("debug not an object") << QByteArray(R"({"texts":[],"debug":[1]})") << QStringList() << "-";
    // An empty object would already count as a diagnosis. The text "yes" is no boolean and reads
    // as false, the missing counts read as "0", and missing logs add nothing after them.
    QTest::newRow("debug defaults") << QByteArray(R"({"debug":{"ocr":"yes"}})") << QStringList() << "0|false|0";
    QTest::newRow("debug full") << QByteArray(R"({"texts":["x"],"debug":{"vec":2,"ocr":true,"ocr_words":5,"logs":["a",1]}})")
                                << QStringList{"x"} << "2|true|5|a|1";
}

void TestEngineReplies::pageRegionTexts() {
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, texts);
    QFETCH(QString, diagnosis);
    const PageRegionTexts r = PageRegionTexts::fromJson(parse(reply));
    QCOMPARE(r.texts, texts);
    QString seen = QStringLiteral("-");
    // Stays "-" unless a diagnosis exists. The logs are appended after the three fixed parts, so
    // the full row gives 2|true|5 followed by a and 1.
    if (r.debug) {
        QStringList parts{r.debug->vectorWords, r.debug->ocrRan ? "true" : "false", r.debug->ocrWords};
        seen = (parts + r.debug->logs).join('|');
    }
    QCOMPARE(seen, diagnosis);
}

// ---- HealthInfo: the swap flag only when it is a boolean

// "-" in an optional column stands for none.
namespace {
// A text that is present but empty is shown as empty, so it stays distinct from none.
QString shown(const std::optional<QString>& v) { return v ? *v : QStringLiteral("-"); }
}  // namespace

void TestEngineReplies::aiTest_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("error");
    QTest::newRow("reached") << QByteArray(R"({"success":true,"reply":"pong"})") << true << "pong" << "-";
    QTest::newRow("reached, no reply") << QByteArray(R"({"success":true})") << true << "-" << "-";
    QTest::newRow("refused") << QByteArray(R"({"success":false,"error":"401 无效的密钥"})") << false << "-" << "401 无效的密钥";
    // The text "true" is not success, but the numeric reply beside it is still read, as "1".
    QTest::newRow("success as text") << QByteArray(R"({"success":"true","reply":1})") << false << "1" << "-";
    QTest::newRow("null error") << QByteArray(R"({"success":false,"error":null})") << false << "-" << "-";
}

void TestEngineReplies::aiTest() {
    QFETCH(QByteArray, json);
    QFETCH(bool, success);
    QFETCH(QString, reply);
    QFETCH(QString, error);
    const AiTestReply r = AiTestReply::fromJson(parse(json));
    QCOMPARE(r.success, success);
    QCOMPARE(shown(r.reply), reply);
    QCOMPARE(shown(r.error), error);
}

// ---- SnapshotInfo: what may be done with the file that ended a task; only
// the answers the engine understands, and a default among those offered

void TestEngineReplies::snapshotFailedFile_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<QString>("note");
    // Without an aborting_file the listed choices and the default are both ignored, since there is
    // no file to decide about.
    QTest::newRow("no file ended it") << QByteArray(R"({"task_id":"t","failed_file_choices":["skip"],"failed_file_default":"skip"})")
                                      << QStringList{} << "" << "";
    QTest::newRow("as the engine lists them")
        << QByteArray(R"({"aborting_file":"/a.dxf","failed_file_choices":["skip","retry"],"failed_file_default":"retry","resume_note":"将重新解析"})")
        << QStringList{"skip", "retry"} << "retry" << "将重新解析";
    // Of the four answers "maybe" and 3 are unknown and the second "retry" is a repeat, leaving
    // one. The default "skip" is not among those left, so it gives way to "retry".
    QTest::newRow("unknown and repeated answers dropped, default among the rest")
        << QByteArray(R"({"aborting_file":"/a.dxf","failed_file_choices":["retry","maybe",3,"retry"],"failed_file_default":"skip"})")
        << QStringList{"retry"} << "retry" << "";
    // A null list means both answers are offered, in this order, and with no default sent "skip"
    // is taken.
    QTest::newRow("nothing listed: both, skipping first")
        << QByteArray(R"({"aborting_file":"/a.dxf","failed_file_choices":null})") << QStringList{"skip", "retry"} << "skip" << "";
}

void TestEngineReplies::snapshotFailedFile() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, choices);
    QFETCH(QString, preferred);
    QFETCH(QString, note);
    const SnapshotInfo s = SnapshotInfo::fromJson(parse(json));
    QCOMPARE(s.failedFileChoices, choices);
    QCOMPARE(s.failedFileDefault, preferred);
    QCOMPARE(s.resumeNote, note);
}

void TestEngineReplies::aiValidate_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("issues");  // "field|value|reason"
    QTest::addColumn<QString>("error");
    // Two adjacent raw literals form one JSON text. The numeric value 12 of the second issue is
    // read as "12".
    QTest::newRow("two issues") << QByteArray(R"({"success":true,"issues":[{"field":"数量","value":"两","reason":"不是数字"},)"
                                              R"({"field":"图号","value":12,"reason":"格式异常"}]})")
                                << true << QStringList{"数量|两|不是数字", "图号|12|格式异常"} << "-";
    // The object with only a reason is kept, its other two parts empty. The second element is a
    // text, not an object, and is left out.
    QTest::newRow("missing members read empty")
        << QByteArray(R"({"success":true,"issues":[{"reason":"字段错位"},"not an object"]})") << true
        << QStringList{"||字段错位"} << "-";
    QTest::newRow("no issues member") << QByteArray(R"({"success":true})") << true << QStringList{} << "-";
    // Issues of the wrong kind read as none while success stays true, so an empty list does not
    // prove that the engine sent a list.
    QTest::newRow("issues not a list") << QByteArray(R"({"success":true,"issues":{"field":"x"}})") << true << QStringList{} << "-";
    QTest::newRow("refused") << QByteArray(R"({"success":false,"error":"暂无解析结果可校验"})") << false << QStringList{}
                             << "暂无解析结果可校验";
}

void TestEngineReplies::aiValidate() {
    QFETCH(QByteArray, json);
    QFETCH(bool, success);
    QFETCH(QStringList, issues);
    QFETCH(QString, error);
    const AiValidateReply r = AiValidateReply::fromJson(parse(json));
    QCOMPARE(r.success, success);
    QStringList read;
    for (const AiIssue& i : r.issues) read << i.field + '|' + i.value + '|' + i.reason;
    QCOMPARE(read, issues);
    QCOMPARE(shown(r.error), error);
}

void TestEngineReplies::aiTemplate_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("config");  // compact text, "-" for none
    QTest::addColumn<QString>("error");
    // The template comes back with its keys in the order sent, field_map before anchor.
    QTest::newRow("template") << QByteArray(R"({"template":{"field_map":{"图号":["图号"]},"anchor":"lt_pt"},"success":true})")
                              << true << R"({"field_map":{"图号":["图号"]},"anchor":"lt_pt"})" << "-";
    // Success and template are read independently: success can be true with no configuration, so a
    // caller must check templateConfig before using it.
    QTest::newRow("success without template") << QByteArray(R"({"success":true})") << true << "-" << "-";
    QTest::newRow("template not an object") << QByteArray(R"({"success":true,"template":"x"})") << true << "-" << "-";
    QTest::newRow("refused") << QByteArray(R"({"success":false,"error":"AI 回复不是有效的 JSON"})") << false << "-"
                             << "AI 回复不是有效的 JSON";
}

void TestEngineReplies::aiTemplate() {
    QFETCH(QByteArray, json);
    QFETCH(bool, success);
    QFETCH(QString, config);
    QFETCH(QString, error);
    const AiTemplateReply r = AiTemplateReply::fromJson(parse(json));
    QCOMPARE(r.success, success);
    // The configuration is compared as compact text, which also checks key order and unescaped
    // characters.
    QCOMPARE(r.templateConfig ? QString::fromUtf8(r.templateConfig->compactText()) : QString("-"), config);
    QCOMPARE(shown(r.error), error);
}

void TestEngineReplies::titleBlockLines_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QStringList>("lines");
    // The full-width and the ASCII semicolon both split, and the empty piece between the doubled
    // ones is dropped, giving three lines.
    QTest::newRow("full-width and doubled ASCII semicolons")
        << QString("图号：ABC-001；名称：支架;;材料：Q235") << QStringList{"图号：ABC-001", "名称：支架", "材料：Q235"};
    // Carriage returns and empty lines leave no entries, and the blanks around each remaining line
    // are trimmed.
    QTest::newRow("runs of line breaks, blanks trimmed")
        << QString("  图号：A \r\n\r\n\n 数量：2\n") << QStringList{"图号：A", "数量：2"};
    QTest::newRow("only separators") << QString(" ;；\n ; ") << QStringList{};
    // The colon stays in the line, as it separates a label from its value and not one line from
    // the next.
    QTest::newRow("colon does not split") << QString("重量(kg)：1.5") << QStringList{"重量(kg)：1.5"};
}

void TestEngineReplies::titleBlockLines() {
    QFETCH(QString, pasted);
    QFETCH(QStringList, lines);
    // The qualification is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(kovela::titleBlockLines(pasted), lines);
}

void TestEngineReplies::health_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("swap");  // -1 unknown, 0 off, 1 on
    QTest::newRow("empty") << QByteArray("{}") << -1;
    QTest::newRow("memory not an object") << QByteArray(R"({"memory":true})") << -1;
    // The text "false" counts as unknown, not as off.
    QTest::newRow("flag as text") << QByteArray(R"({"memory":{"swap_enabled":"false"}})") << -1;
    QTest::newRow("off") << QByteArray(R"({"memory":{"swap_enabled":false}})") << 0;
    QTest::newRow("on") << QByteArray(R"({"memory":{"swap_enabled":true}})") << 1;
}

void TestEngineReplies::health() {
    QFETCH(QByteArray, reply);
    QFETCH(int, swap);
    const HealthInfo h = HealthInfo::fromJson(parse(reply));
    // The condition asks whether a flag was read, not what it is. A known false must give 0, and
    // only a missing flag gives -1.
    QCOMPARE(h.swapEnabled ? int(*h.swapEnabled) : -1, swap);
}

// Numbers read back the same, in their shortest form.
void TestEngineReplies::valueText() {
    // Each value is wrapped in a list and taken out by index, so the function sees it as a member
    // of a reply.
    QCOMPARE(jsonValueText(parse("[0.1]")[0]), "0.1");
    QCOMPARE(jsonValueText(parse("[1e-7]")[0]), "1e-07");
    // A whole real standing alone loses its fraction, whereas the configuration text below keeps
    // 842.0.
    QCOMPARE(jsonValueText(parse("[2.0]")[0]), "2");
    QCOMPARE(jsonValueText(parse("[12345678901]")[0]), "12345678901");
    // Containers are shown as compact JSON with their members in the order written, b before a.
    QCOMPARE(jsonValueText(parse(R"([{"b":1,"a":[true]}])")[0]), R"({"b":1,"a":[true]})");
    // The second argument is the text returned for null.
    QCOMPARE(jsonValueText(parse("[null]")[0], "def"), "def");
}

// A configuration read from the engine and shown keeps its key order and its
// characters; a real stays a real.
void TestEngineReplies::templateConfigKeepsOrder() {
    const auto config = TemplateConfig::fromText(R"({"z":1,"图号":"图号","a":[0.1,842.0]})");
    QVERIFY(config);
    QCOMPARE(config->compactText(), QByteArray(R"({"z":1,"图号":"图号","a":[0.1,842.0]})"));
    // The readable form indents by two spaces, puts each list element on its own line and leaves
    // non-ASCII characters unescaped.
    QCOMPARE(config->prettyText(), "{\n  \"z\": 1,\n  \"图号\": \"图号\",\n  \"a\": [\n    0.1,\n    842.0\n  ]\n}");
    // The same list is handled differently by the two readers: fromText refuses it, while fromJson
    // gives an empty configuration.
    QVERIFY(!TemplateConfig::fromText("[1]"));
    QCOMPARE(TemplateConfig::fromJson(parse("[1]")).compactText(), QByteArray("{}"));
}

// These tests only read values, so an application without a GUI is enough. The include after it
// brings in the meta-object code that a Q_OBJECT class declared in a .cpp needs.
QTEST_GUILESS_MAIN(TestEngineReplies)
#include "tst_engine_replies.moc"
