// The preview geometry in both of the engine's forms: the real engine's
// compact binary reply decodes to exactly the entities of its JSON reply (read
// through the JSON value tree, an independent reader), and the client's own
// request, which asks for the binary form, gets the same.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

#include <nlohmann/json.hpp>

#include "models/preview_binary_reader.h"
#include "models/preview_data.h"
#include "services/process_communicator.h"
#include "support/dxf_builder.h"
#include "support/test_support.h"

using namespace kovela;

namespace {

struct Reply {
    QByteArray contentType;
    QByteArray body;
};

Reply postEntities(const QString& baseUrl, const QString& file, const QString& layout, bool binary) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseUrl + "/api/drawing/entities"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (binary) request.setRawHeader("Accept", kPreviewGeometryType);
    const QJsonObject body{{"file_path", file}, {"layout", layout}};
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) finished.wait(120000);
    Reply out{reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    reply->deleteLater();
    return out;
}

// Where two loads differ, or empty when they are the same to the last bit.
QString difference(const PreviewData& a, const PreviewData& b) {
    if (a.bounds != b.bounds) return QStringLiteral("bounds");
    if (a.flipC != b.flipC) return QStringLiteral("flipC");
    if (a.entities.size() != b.entities.size())
        return QStringLiteral("%1 entities against %2").arg(a.entities.size()).arg(b.entities.size());
    for (qsizetype i = 0; i < a.entities.size(); ++i) {
        const PreviewEntityData &x = a.entities[i], &y = b.entities[i];
        if (x.type != y.type || x.coords != y.coords || x.text != y.text)
            return QStringLiteral("entity %1 (%2 \"%3\" against %4 \"%5\")").arg(i).arg(x.type, x.text, y.type, y.text);
    }
    return {};
}

// Every kind the preview draws, far from the origin and in paper space, with
// numbers that have no short decimal form, texts in Chinese, turned and aligned.
QByteArray everyKindDrawing() {
    testsupport::DxfBuilder b;
    const double o = -25'000'000.123456789;
    b.line(o, o, o + 1000.1, o + 0.3).line(o + 1.0 / 3, o + 2.0 / 3, o + 1e-9, o);
    b.lwpolyline({{o, o}, {o + 10, o}, {o + 10, o + 7.77}}).lwpolyline({{o, o}, {o + 5, o + 5}, {o, o + 9}}, true);
    b.circle(o + 50, o + 50, 12.345678901234).arc(o + 80, o + 20, 9.5, 350, 10).arc(o, o, 3, 90, 270);
    b.text(o + 5, o + 5, 2.5, "图号 KV-4711").text(o + 9, o + 9, 3.5, "名称：支架", 33.3);
    b.mtext(o + 20, o + 30, 2.5, "第一行\\P第二行 %%c20", 40);
    b.raw({{0, "TEXT"}, {8, "0"}, {10, "100"}, {20, "-50"}, {40, "5"}, {1, "FIT"}, {72, "5"}, {11, "180"}, {21, "-50"}});
    b.beginLayout("A3-Layout").rect(0, 0, 420, 297).text(10, 10, 2.5, "布局 标题").circle(200, 150, 0.5).endLayout();
    return QByteArray::fromStdString(b.str());
}

}  // namespace

class TestPreviewGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void binaryReplyDecodesToTheJsonEntities();
};

void TestPreviewGeometry::binaryReplyDecodesToTheJsonEntities() {
    test::Sandbox box;
    const QString drawn = box.path("every-kind.dxf");
    QFile f(drawn);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(everyKindDrawing());
    f.close();
    const QString fixtures = QStringLiteral(KOVELA_SOURCE_DIR "/tests/fixtures/dxf/");
    struct Case {
        QString file, layout;
    };
    const QList<Case> cases = {
        {drawn, {}},
        {drawn, QStringLiteral("A3-Layout")},
        {fixtures + "sample_part_r2000_gbk.dxf", {}},
        {fixtures + "ezdxf_six_sheets.dxf", {}},
        {fixtures + "ezdxf_r12_gbk.dxf", {}},
    };

    qputenv("XDG_DATA_HOME", box.path("engine-data").toUtf8());
    ProcessCommunicator link;
    link.setClientDir(QStringLiteral(KOVELA_BIN_DIR));
    test::wait(link.startBackend());
    for (const Case& c : cases) {
        const QString name = QFileInfo(c.file).fileName() + " " + c.layout;
        const Reply json = postEntities(link.baseUrl(), c.file, c.layout, false);
        const Reply binary = postEntities(link.baseUrl(), c.file, c.layout, true);
        QVERIFY2(json.contentType.startsWith("application/json"), qPrintable(name));
        QVERIFY2(binary.contentType == kPreviewGeometryType, qPrintable(name));

        const PreviewData fromJson = PreviewData::fromEntitiesReply(OJson::parse(json.body.toStdString()));
        QVERIFY2(fromJson.entities.size() >= 3, qPrintable(name));
        const std::optional<PreviewData> fromBinary = readBinaryEntities(binary.body);
        QVERIFY2(fromBinary, qPrintable(name));
        QVERIFY2(difference(fromJson, *fromBinary).isEmpty(), qPrintable(name + ": " + difference(fromJson, *fromBinary)));
        const PreviewData fromClient = test::wait(link.getPreviewData(c.file, c.layout, {}));
        QVERIFY2(difference(fromJson, fromClient).isEmpty(), qPrintable(name + ": " + difference(fromJson, fromClient)));
    }
    // A refusal stays JSON when the binary form is asked for, and reaches the caller as its text.
    const QString missing = box.path("missing.dxf");
    QVERIFY(postEntities(link.baseUrl(), missing, {}, true).contentType.startsWith("application/json"));
    try {
        test::wait(link.getPreviewData(missing, {}, {}));
        QFAIL("a missing drawing was previewed");
    } catch (const KovelaError& e) {
        QCOMPARE(e.message(), "文件不存在：" + missing);
    }
    test::wait(link.stopBackend());
}

QTEST_MAIN(TestPreviewGeometry)
#include "tst_preview_geometry.moc"
