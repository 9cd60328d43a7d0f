/*
 * Checks how ProcessCommunicator talks HTTP to the engine, with a ScriptedServer giving canned
 * replies. A test routes a path to a status, content type and body, attaches the link to the
 * server's port, then runs a coroutine to its end through test::wait. Expected failures go through
 * failureOf, which turns the thrown exception into its text and a short kind name. The server also
 * records what it received in requests, so bodies and targets can be compared exactly. A route
 * must be in place before the call that needs it, and routing a path again replaces its reply.
 */
#include <QJsonDocument>
#include <QtEndian>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "services/process_communicator.h"
#include "support/scripted_server.h"
#include "support/test_support.h"

using namespace kovela;
using test::ScriptedReply;
using test::ScriptedServer;

namespace {

// Runs the task and reports how it failed; a result is discarded. Handlers are tried from top to
// bottom, so KovelaError stands last and picks up only what the three before it did not match. On
// success kind is left untouched, so a QString reused across calls still holds the previous kind.
template <typename T>
QString failureOf(QCoro::Task<T>&& task, QString* kind = nullptr) {
    try {
        test::wait(std::move(task));
    } catch (const StateException& e) {
        if (kind) *kind = "state";
        // A state failure is compared by its bare detail, the other kinds by message().
        return e.detail;
    } catch (const MalformedReplyError& e) {
        if (kind) *kind = "malformed";
        return e.message();
    } catch (const TimeoutError& e) {
        if (kind) *kind = "timeout";
        return e.message();
    } catch (const KovelaError& e) {
        if (kind) *kind = "other";
        return e.message();
    }
    return "<no failure>";
}

}  // namespace

// QtTest runs the private slots in declaration order. A slot ending in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestEngineProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorConvention();
    void decoding_data();
    void decoding();
    void missingListsAreEmpty();
    void requestBodies();
    void pngPathIsEncoded();
    void entitiesFailureMapping();
    void binaryEntitiesReply_data();
    void binaryEntitiesReply();
    void notStarted();
};

void TestEngineProtocol::errorConvention() {
    ScriptedServer server;
    ProcessCommunicator link;
    link.attachForTesting(server.serverPort());
    EngineTimings t;
    // Far below the 2000 ms delay scripted for /api/templates/dir, so templateDir() must give up
    // before its reply arrives.
    t.getTimeout = 400;
    link.setTimings(t);

    // Four error replies with different outcomes: a text detail becomes the failure text, a JSON
    // object without detail falls back to a message naming the path, and a body that is not JSON
    // or a detail that is a number counts as malformed.
    server.route("/api/task/progress/abc", {404, "application/json", R"({"detail":"任务不存在：abc"})"});
    server.route("/api/export", {500, "application/json", "{}"});
    server.route("/api/task/result/plain", {500, "text/plain", "Internal Server Error"});
    server.route("/api/task/result/detailnum", {500, "application/json", R"({"detail":5})"});
    server.route("/api/templates/dir", {200, "application/json", R"({"dir":"/x"})", 2000});

    QString kind;
    QCOMPARE(failureOf(link.getProgress("abc"), &kind), "任务不存在：abc");
    QCOMPARE(kind, "state");
    QCOMPARE(failureOf(link.exportResult("t", "csv", "/x.csv", ExportOptions()), &kind), "请求失败: /api/export");
    QCOMPARE(kind, "state");
    failureOf(link.getResult("plain"), &kind);
    QCOMPARE(kind, "malformed");
    failureOf(link.getResult("detailnum"), &kind);
    QCOMPARE(kind, "malformed");
    QElapsedTimer clock;
    clock.start();
    failureOf(link.templateDir(), &kind);
    QCOMPARE(kind, "timeout");
    QVERIFY(clock.elapsed() < 2000);  // the reply itself would come after 2000 ms
    // A query stays part of the path in the message.
    server.route("/api/task/log/q", {500, "application/json", "{}"});
    // The route is registered without a query, while the expected text carries ?since=3, built
    // from the second argument.
    QCOMPARE(failureOf(link.getLogs("q", 3)), "请求失败: /api/task/log/q?since=3");
}

void TestEngineProtocol::decoding_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("dir");
    const QString zh = QString::fromUtf8("图纸/模板");
    // The raw literal ends with the opening quote of the value, so the UTF-8 bytes of zh and the
    // closing quote and brace complete the object.
    QTest::newRow("json without charset is utf-8") << QByteArray("application/json") << (R"({"dir":")" + zh.toUtf8() + "\"}") << zh;
    // The bytes cd bc and d6 bd are the two characters in GBK; read as UTF-8 they would not give
    // this text.
    QTest::newRow("explicit gbk") << QByteArray("application/json; charset=GBK")
                                  << QByteArray("{\"dir\":\"\xcd\xbc\xd6\xbd\"}") << QString::fromUtf8("图纸");
    // A lone e9 is é in Latin-1 but not valid UTF-8, so this row passes only if the content type
    // picks the decoder.
    QTest::newRow("other type is latin-1") << QByteArray("text/plain") << QByteArray("{\"dir\":\"\xe9\"}") << QString::fromUtf8("é");
}

void TestEngineProtocol::decoding() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, dir);
    ScriptedServer server;
    ProcessCommunicator link;
    link.attachForTesting(server.serverPort());
    server.route("/api/templates/dir", {200, contentType, body});
    QCOMPARE(test::wait(link.templateDir()), dir);
}

void TestEngineProtocol::missingListsAreEmpty() {
    ScriptedServer server;
    ProcessCommunicator link;
    link.attachForTesting(server.serverPort());
    server.route("/api/templates/list", {200, "application/json", "{}"});
    server.route("/api/task/log/t", {200, "application/json", "{}"});
    // Here the list is present but null, and it must read as empty just like the absent lists
    // above.
    server.route("/api/results/t", {200, "application/json", R"({"records":null})"});
    QVERIFY(test::wait(link.getTemplates("title_bar")).isEmpty());
    QVERIFY(test::wait(link.getLogs("t", 0)).isEmpty());
    QVERIFY(test::wait(link.getRecords("t")).isEmpty());
    QString kind;
    // An absent list is tolerated, but a list holding a wrong element is not: the number 1 fails
    // the whole reply instead of being skipped.
    server.route("/api/task/log/t", {200, "application/json", R"({"logs":[1]})"});
    failureOf(link.getLogs("t", 0), &kind);  // an element that is not an object
    QCOMPARE(kind, "malformed");
}

void TestEngineProtocol::requestBodies() {
    ScriptedServer server;
    ProcessCommunicator link;
    link.attachForTesting(server.serverPort());
    server.route("/api/export", {200, "application/json", R"({"success":true,"path":"/o.csv"})"});
    server.route("/api/preview/pdf_page", {200, "application/json", R"({"success":true,"png":"/r/p.png"})"});
    ExportOptions options;
    options.bomPerFileSheet = false;
    test::wait(link.exportResult("t1", "csv", "/o.csv", options));
    QCOMPARE(test::wait(link.renderPdfPage("/d/a.pdf", 1)), "/r/p.png");
    // Index 0 is the export because it was awaited first. The reference points into a list that
    // grows with later requests, so exp is read before the next one is sent.
    const auto& exp = server.requests.at(0);
    QCOMPARE(exp.method, "POST");
    QVERIFY(exp.contentType.startsWith("application/json"));
    // Bodies are compared as text, so key order and number format count as well as the values.
    QCOMPARE(exp.body, R"({"task_id":"t1","format":"csv","path":"/o.csv","options":{"bom_per_file_sheet":false}})");
    QCOMPARE(server.requests.at(1).body, R"({"file_path":"/d/a.pdf","page":1,"scale":2.0})");

    server.route("/api/preview/pdf_page", {200, "application/json", R"({"success":false})"});
    // With success false and no error text, the failure falls back to a fixed message.
    QCOMPARE(failureOf(link.renderPdfPage("/d/a.pdf", 0)), "渲染失败");

    // A drawing's preview and region texts name the converter they are given.
    server.route("/api/drawing/entities", {200, "application/json", R"({"bounds":[0,0,1,1],"entities":[]})"});
    server.route("/api/drawing/region_texts", {200, "application/json", R"({"fields":{},"texts":[]})"});
    const ConverterSettings oda{"/opt/oda/ODAFileConverter", "ACAD2013", 45};
    test::wait(link.getPreviewData("/d/a.dwg", "布局1", oda));
    QCOMPARE(server.requests.last().body,
             R"({"file_path":"/d/a.dwg","layout":"布局1","oda_path":"/opt/oda/ODAFileConverter","oda_version":"ACAD2013","oda_timeout":45})");
    // Default converter settings are still sent in full: an empty path, ACAD2018 and 120. The
    // whole numbers of the region go out as reals, 1 as 1.0.
    test::wait(link.regionTexts("/d/a.dwg", {1, 2, 3, 4}, {{"图号", "图号"}}, ConverterSettings{}));
    QCOMPARE(server.requests.last().body,
             R"({"file_path":"/d/a.dwg","region":[1.0,2.0,3.0,4.0],"field_map":{"图号":"图号"},"oda_path":"","oda_version":"ACAD2018","oda_timeout":120})");
}

void TestEngineProtocol::pngPathIsEncoded() {
    ScriptedServer server;
    ProcessCommunicator link;
    link.attachForTesting(server.serverPort());
    server.route("/api/preview/png", {200, "image/png", "\x89PNG"});
    QCOMPARE(test::wait(link.getPngBytes("/tmp/页 1/a b.png")), QByteArray("\x89PNG"));
    // Slashes become %2F, the blank becomes %20 and not a plus sign, and 页 becomes its three UTF-8
    // bytes E9 A1 B5.
    QCOMPARE(server.requests.last().target, "/api/preview/png?path=%2Ftmp%2F%E9%A1%B5%201%2Fa%20b.png");
    server.route("/api/preview/png", {404, "application/json", R"({"detail":"x"})"});
    // The detail "x" in the reply is not passed on; this call reports its own fixed text.
    QCOMPARE(failureOf(link.getPngBytes("/a.png")), "预览图获取失败");
}

void TestEngineProtocol::entitiesFailureMapping() {
    ScriptedServer server;
    ProcessCommunicator link;
    link.attachForTesting(server.serverPort());
    server.route("/api/drawing/entities", {200, "application/json", R"({"success":false,"error":"需要 ODAFileConverter"})"});
    // The engine's own error text about the converter is replaced by odaPreviewMessage().
    QCOMPARE(failureOf(link.getPreviewData("/a.dwg", {}, {})), ProcessCommunicator::odaPreviewMessage());
    server.route("/api/drawing/entities", {200, "application/json", R"({"success":false})"});
    QCOMPARE(failureOf(link.getPreviewData("/a.dxf", {}, {})), "预览失败");
    // Only a real false refuses a preview. The text "no" does not, and the missing entities do not
    // fail it either, so the bounds are still decoded.
    server.route("/api/drawing/entities", {200, "application/json", R"({"success":"no","bounds":[0,0,1,1]})"});
    QCOMPARE(test::wait(link.getPreviewData("/a.dxf", {}, {})).bounds.size(), 4);
}

namespace {

// The binary entities form, written here byte by byte.
struct GeometryBytes {
    // The header is the four letters followed by version 1 as a little-endian 32-bit number, which
    // puts the version at offset 4 and the first payload byte at offset 8.
    QByteArray bytes = QByteArray("KVPG") + u32(1);
    static QByteArray u32(quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    }
    // Writes the number of values, then eight little-endian bytes for each. Four bounds thus take
    // 4 + 32 = 36 bytes.
    GeometryBytes& numbers(const QList<double>& values) {
        bytes += u32(quint32(values.size()));
        for (double v : values) {
            QByteArray b(8, 0);
            qToLittleEndian(v, b.data());
            bytes += b;
        }
        return *this;
    }
    // The length prefix counts bytes, not characters: 图号 is written with length 6.
    GeometryBytes& text(const QByteArray& t) {
        bytes += u32(quint32(t.size())) + t;
        return *this;
    }
    GeometryBytes& count(quint32 n) {
        bytes += u32(n);
        return *this;
    }
    GeometryBytes& kind(char k) {
        bytes += k;
        return *this;
    }
};

// bounds 0, 0, 10, 20; a line and a text
QByteArray twoEntities() {
    GeometryBytes g;
    g.numbers({0, 0, 10, 20}).text("").count(2);
    g.kind(1).numbers({1, 2, 3, 4}).text("");
    g.kind(5).numbers({5, 6, 2.5}).text("图号");
    return g.bytes;
}

}  // namespace

void TestEngineProtocol::binaryEntitiesReply_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");  // empty: decodes to twoEntities()
    const QString malformed = "引擎回复格式错误: /api/drawing/entities";
    const QByteArray good = twoEntities();
    QTest::newRow("two entities") << good << QString();
    // The last three bytes are the character 号, so the final text still announces 6 bytes while
    // only 3 remain.
    QTest::newRow("truncated") << good.left(good.size() - 3) << malformed;
    QTest::newRow("bytes left over") << good + "x" << malformed;
    // Offset 4 is the low byte of the version, so this turns version 1 into 2. Each changed row
    // edits its own copy and leaves good as it was.
    QTest::newRow("other version") << QByteArray(good).replace(4, 1, "\x02") << malformed;
    // Offset 48 skips the letters, the version, the bounds count, 32 bytes of bounds and an empty
    // text's length, landing on the entity count. It then claims 2^30 entities with only 80 bytes
    // following.
    QTest::newRow("count beyond the body") << QByteArray(good).replace(4 + 4 + 4 + 32 + 4, 4, GeometryBytes::u32(1u << 30))
                                           << malformed;
    // Four bytes past the entity count, at offset 52, lies the kind byte of the first entity.
    QTest::newRow("unknown kind code") << QByteArray(good).replace(4 + 4 + 4 + 32 + 4 + 4, 1, "\x09") << malformed;
    GeometryBytes threeBounds;
    // These bytes are well formed, so the reply fails on its meaning, with a message of its own
    // instead of the malformed one.
    threeBounds.numbers({0, 0, 10}).text("").count(0);
    QTest::newRow("three bounds") << threeBounds.bytes << "预览数据无效：bounds 需要 4 个数";
}

void TestEngineProtocol::binaryEntitiesReply() {
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    ScriptedServer server;
    ProcessCommunicator link;
    link.attachForTesting(server.serverPort());
    server.route("/api/drawing/entities", {200, "application/x-kovela-geometry", body});
    if (!failure.isEmpty()) {
        QCOMPARE(failureOf(link.getPreviewData("/a.dxf", {}, {})), failure);
        return;
    }
    const PreviewData d = test::wait(link.getPreviewData("/a.dxf", {}, {}));
    QCOMPARE(d.bounds, (QList<double>{0, 0, 10, 20}));
    QCOMPARE(d.entities.size(), 2);
    QCOMPARE(d.entities[0].type, "line");
    // The y values come out flipped within the bounds, whose height is 20: 2 becomes 18 and 4
    // becomes 16. x stays as sent, and so does the 2.5 of the text below.
    QCOMPARE(d.entities[0].coords, (QList<double>{1, 18, 3, 16}));
    QCOMPARE(d.entities[1].type, "text");
    QCOMPARE(d.entities[1].coords, (QList<double>{5, 14, 2.5}));
    QCOMPARE(d.entities[1].text, "图号");
}

void TestEngineProtocol::notStarted() {
    ProcessCommunicator link;
    QString kind;
    // Nothing was attached, so the request fails with the general error, whereas the health check
    // answers false without throwing.
    failureOf(link.getProgress("x"), &kind);
    QCOMPARE(kind, "other");
    QVERIFY(!test::wait(link._healthCheck()));
}

QTEST_MAIN(TestEngineProtocol)
#include "tst_engine_protocol.moc"
