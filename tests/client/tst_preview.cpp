// Preview data and its conversions: the y flip of the entities reply, the
// arc rule, bounds; the paths and texts built from it; the view arithmetic
// and the double-click rule.
#include <QJsonDocument>
#include <nlohmann/json.hpp>
#include <QtTest>
#include <cmath>

#include "models/preview_data.h"
#include "models/preview_reply_reader.h"
#include "preview/preview_scene.h"
#include "preview/preview_view.h"
#include "services/errors.h"

using namespace kovela;

namespace {

constexpr double kPi = 3.141592653589793;

// Malformed test text makes the parse throw, so a typo in a literal shows up as an exception
// rather than as an empty reply.
OJson json(const QByteArray& text) { return OJson::parse(text.toStdString()); }

// Lengths must agree first, then each pair may differ by up to 1e-9. The slack is for flipped
// angles such as -kPi / 2, which are computed and need not match the expected value to the last
// bit.
bool near(const QList<double>& a, const QList<double>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-9) return false;
    return true;
}

// Feeds the scene builder directly, without the reply conversion, so the coordinates in these
// entities are already in the flipped frame and reach the scene with no y change.
PreviewData dataOf(QList<PreviewEntityData> entities) {
    PreviewData d;
    d.bounds = {0, 0, 100, 100};
    d.entities = std::move(entities);
    return d;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot with the same name plus _data runs first and
// supplies rows, and the test body then runs once for each row with its own QFETCH values.
class TestPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected bounds hold min x, 0, max x and the height, not a width in third place. The
    // reply -5,50,10,20 gives a height of |20 - 50| = 30 and thus -5,0,10,30, while flipC stays at
    // the fourth value as sent, 20, so the circle's y of 5 becomes 15.
    void entitiesReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<double>>("bounds");
        QTest::addColumn<double>("flipC");
        QTest::addColumn<QList<double>>("coords");  // of the first entity after the flip

        QTest::newRow("no bounds: 0 0 100 100, y becomes 100 - y")
            << QByteArray(R"({"entities":[{"type":"line","coords":[1,2,3,4]}]})")
            << QList<double>{0, 0, 100, 100} << 100.0 << QList<double>{1, 98, 3, 96};
        // This entity also has no type, and its y still flips by the default 100: 100 - 30 = 70.
        QTest::newRow("null bounds as missing")
            << QByteArray(R"({"bounds":null,"entities":[{"coords":[0,30]}]})")
            << QList<double>{0, 0, 100, 100} << 100.0 << QList<double>{0, 70};
        QTest::newRow("max y below min y: positive height")
            << QByteArray(R"({"bounds":[-5,50,10,20],"entities":[{"type":"circle","coords":[1,5,2]}]})")
            << QList<double>{-5, 0, 10, 30} << 20.0 << QList<double>{1, 15, 2};
        // Mirroring negates both angles and swaps them, so 0 to pi/2 becomes -pi/2 to 0 and the
        // start stays below the end. The radius at index 2 is untouched, and the centre y is 20 -
        // 10 = 10.
        QTest::newRow("arc mirrors its angles about the x axis")
            << QByteArray(R"({"bounds":[0,0,40,20],"entities":[{"type":"arc","coords":[0,10,5,0,1.5707963267948966]}]})")
            << QList<double>{0, 0, 40, 20} << 20.0 << QList<double>{0, 10, 5, -kPi / 2, 0};
        // Without a fifth value there are no two angles to mirror, so the plain rule applies: 20 -
        // 2 = 18 and 20 - 4 = 16.
        QTest::newRow("arc with four values flips odd indices")
            << QByteArray(R"({"bounds":[0,0,10,20],"entities":[{"type":"arc","coords":[1,2,3,4]}]})")
            << QList<double>{0, 0, 10, 20} << 20.0 << QList<double>{1, 18, 3, 16};
        QTest::newRow("lwpolyline flips every y")
            << QByteArray(R"({"bounds":[0,0,10,10],"entities":[{"type":"lwpolyline","coords":[1,2,3,4,5,6]}]})")
            << QList<double>{0, 0, 10, 10} << 10.0 << QList<double>{1, 8, 3, 6, 5, 4};
        // A text's fourth value is its angle, not a y: it turns the other way.
        QTest::newRow("text flips its point's y and turns its angle")
            << QByteArray(R"({"bounds":[0,0,10,10],"entities":[{"type":"text","coords":[1,2,3,0.5,0.5,0,0,1],"text":"A"}]})")
            << QList<double>{0, 0, 10, 10} << 10.0 << QList<double>{1, 8, 3, -0.5, 0.5, 0, 0, 1};
    }
    void entitiesReply() {
        QFETCH(QByteArray, reply);
        QFETCH(QList<double>, bounds);
        QFETCH(double, flipC);
        QFETCH(QList<double>, coords);
        const PreviewData d = PreviewData::fromEntitiesReply(json(reply));
        QCOMPARE(d.bounds, bounds);
        QCOMPARE(d.flipC, flipC);
        // value(0) gives a default entity when the list is empty, so a lost entity fails the
        // comparison instead of reading out of range. The message shows how many coordinates
        // arrived.
        QVERIFY2(near(d.entities.value(0).coords, coords), qPrintable(QString::number(d.entities.value(0).coords.size())));
    }

    void entityDefaultsAndShortBounds() {
        // An empty object still counts as an entity, and numbers given for type and text are
        // turned into strings.
        const PreviewData d = PreviewData::fromEntitiesReply(json(R"({"bounds":[0,0,1,1],"entities":[{},{"type":7,"text":12}]})"));
        QCOMPARE(d.entities.size(), 2);
        QCOMPARE(d.entities[0].type, QStringLiteral("line"));
        QVERIFY(d.entities[0].coords.isEmpty());
        QCOMPARE(d.entities[1].type, QStringLiteral("7"));
        QCOMPARE(d.entities[1].text, QStringLiteral("12"));
        // Bounds that are present but hold only three values are an error, unlike missing or null
        // bounds, which fall back to the default.
        QVERIFY_THROWS_EXCEPTION(KovelaError, PreviewData::fromEntitiesReply(json(R"({"bounds":[0,0,1]})")));

        QCOMPARE(loadDxfPreview(d)->scaleX, 1.0);
        // The bytes are not a real image, yet the loader must still return a preview with its
        // fixed scale of 2 and no entity data.
        const auto page = loadPdfPagePreview(QByteArray("png"));
        QCOMPARE(page->scaleX, 2.0);
        QCOMPARE(page->scaleY, 2.0);
        QVERIFY(!page->data);
    }

    // The streaming reader of large replies gives what the value tree gives.
    void streamedReplyMatchesTheTree_data() {
        // Rows carry no expected result, because the tree conversion of the same reply serves as
        // the expectation.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("defaults and text forms")
            << QByteArray("{\"entities\":[{},{\"type\":7,\"text\":12.5},{\"type\":null,\"text\":true},"
                          "{\"type\":\"text\",\"coords\":[1,2,3],\"text\":\"图号 \\\"A\\\"\\n\"}]}");
        QTest::newRow("non-numbers skipped, nested lists ignored")
            << QByteArray(R"({"bounds":[-25000000.25,"x",-24000000,[1],{"a":2},5e3],"entities":[{"type":"lwpolyline","coords":[1,"2",[3,4],{"x":5},6,7,8,null,9]}]})");
        // The arc comes after four items that are not objects, so dropping or adding one of them
        // would change the count and shift the arc's index.
        QTest::newRow("items that are not objects are default entities")
            << QByteArray(R"({"bounds":[0,0,10,10],"entities":[3,[1,2],"s",null,{"type":"arc","coords":[0,10,5,0,1.5]}]})");
        // The keys inside meta have the same names as the top-level ones. A reader that matched
        // keys at any depth would pick up the one-value bounds or the nested line.
        QTest::newRow("unknown keys with nested values, entities not a list")
            << QByteArray(R"({"meta":{"entities":[{"type":"line"}],"bounds":[9]},"bounds":[0,0,10,10],"entities":{"type":"line"}})");
        // Here type follows coords, and bounds comes after the entities. The flip depends on both,
        // so a streaming reader cannot finish an entity's coordinates as soon as it has read them.
        QTest::newRow("coords not a list, success true, later keys")
            << QByteArray(R"({"success":true,"entities":[{"coords":5,"type":"circle"},{"coords":{"a":[1,2,3]}}],"layout":"A3-Layout","bounds":null})");
        // 2.675 has no exact binary form, so printing with too many digits would expose the error
        // and differ from the tree's text.
        QTest::newRow("fractions as text in their shortest form")
            << QByteArray(R"({"entities":[{"type":0.1,"text":2.675}]})");
        // The tree conversion throws for three values, so this row takes the branch that expects
        // an exception from the streaming reader too.
        QTest::newRow("too few bounds") << QByteArray(R"({"bounds":[0,0,1],"entities":[]})");
        QTest::newRow("bounds not a list") << QByteArray(R"({"bounds":"0,0,1,1"})");
    }
    void streamedReplyMatchesTheTree() {
        QFETCH(QByteArray, reply);
        // Stays empty when the conversion throws KovelaError, which marks the row as one where
        // both readers must fail. Any other exception is not caught here.
        std::optional<PreviewData> tree;
        try {
            tree = PreviewData::fromEntitiesReply(json(reply));
        } catch (const KovelaError&) {
        }
        if (!tree) {
            QVERIFY_THROWS_EXCEPTION(KovelaError, readEntitiesReply(reply));
            return;
        }
        const std::optional<EntitiesReply> streamed = readEntitiesReply(reply);
        // An empty result would mean the reader left the reply to the tree, and a refused one
        // would carry no preview. Neither is acceptable for replies the tree converts.
        QVERIFY(streamed && !streamed->refused);
        const PreviewData& d = streamed->data;
        QCOMPARE(d.bounds, tree->bounds);
        QCOMPARE(d.flipC, tree->flipC);
        // Checked before the loop, which indexes both lists with the same i.
        QCOMPARE(d.entities.size(), tree->entities.size());
        for (qsizetype i = 0; i < d.entities.size(); ++i) {
            QCOMPARE(d.entities[i].type, tree->entities[i].type);
            // Compared without the tolerance of near, since both readers should reach the same
            // numbers from the same text.
            QCOMPARE(d.entities[i].coords, tree->entities[i].coords);
            QCOMPARE(d.entities[i].text, tree->entities[i].text);
        }
    }

    // The reader has three outcomes besides throwing: data, a refusal with an optional error text,
    // or an empty optional when the reply is left to the tree. Only a boolean false refuses; the
    // string "false" is read as an ordinary reply.
    void streamedReplyRefusalsAndWhatItLeavesToTheTree() {
        struct Case {
            QByteArray reply;
            bool read, refused;
            std::optional<QString> error;
        } cases[] = {
            {R"({"success":false,"error":"文件损坏"})", true, true, QStringLiteral("文件损坏")},
            {R"({"success":false,"error":404})", true, true, QStringLiteral("404")},
            {R"({"success":false})", true, true, std::nullopt},
            {R"({"success":"false","bounds":[0,0,1,1]})", true, false, std::nullopt},
            {R"({"success":false,"error":["a"]})", false, false, std::nullopt},
            {R"({"entities":[{"type":["line"]}]})", false, false, std::nullopt},
            {R"([1,2])", false, false, std::nullopt},
            {R"({"bounds":[0,0,1,1]} trailing)", false, false, std::nullopt},
        };
        for (const Case& c : cases) {
            const std::optional<EntitiesReply> r = readEntitiesReply(c.reply);
            QVERIFY2(r.has_value() == c.read, c.reply.constData());
            // For a reply left to the tree there is nothing more to compare, so the refused and
            // error fields of that case are not used.
            if (!r) continue;
            QCOMPARE(r->refused, c.refused);
            // A missing error stays an empty optional, distinct from an empty text, and the number
            // 404 arrives as "404".
            QCOMPARE(r->error, c.error);
        }
    }

    void arcSweepWrapsOnce_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("sweep");
        QTest::newRow("quarter") << 0.0 << kPi / 2 << kPi / 2;
        // End minus start is -2 pi + 0.4, and adding one turn gives 0.4.
        QTest::newRow("across the seam") << kPi - 0.2 << -kPi + 0.2 << 0.4;
        // A full turn must not be reduced to zero, while equal angles in the next row must not
        // grow into a full turn.
        QTest::newRow("whole turn kept") << 0.0 << 2 * kPi << 2 * kPi;
        QTest::newRow("empty") << 1.0 << 1.0 << 0.0;
    }
    void arcSweepWrapsOnce() {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, sweep);
        // An absolute tolerance is used because one row expects 0, where a relative comparison of
        // doubles is of no use.
        QVERIFY(std::abs(arcSweep(start, end) - sweep) < 1e-9);
    }

    // Arc angles grow toward +y of the frame, i.e. clockwise on screen.
    void arcPathRunsTowardPositiveY() {
        auto scene = PreviewScene::build(dataOf({{"arc", {0, 0, 10, 0, kPi / 2}, {}}}));
        QCOMPARE(scene->strokes().size(), 1);
        // Halfway along a quarter arc of radius 10 is 45 degrees, at 10 * 0.7071 on both axes.
        // Drawn the other way, y would be negative.
        const QPointF mid = scene->strokes()[0].path.pointAtPercent(0.5);
        QVERIFY2(std::abs(mid.x() - 7.071) < 0.05 && std::abs(mid.y() - 7.071) < 0.05,
                 qPrintable(QStringLiteral("%1,%2").arg(mid.x()).arg(mid.y())));
        // An arc whose end angle wrapped below its start takes the short way round.
        auto wrapped = PreviewScene::build(dataOf({{"arc", {0, 0, 10, kPi - 0.1, -kPi + 0.1}, {}}}));
        // The arc spans 0.2 radians around the leftmost point, so its box is only about 0.05 wide.
        // Going the long way round would make it nearly 20 wide.
        const QRectF box = wrapped->strokes()[0].path.boundingRect();
        QVERIFY2(box.width() < 1 && box.left() < -9.9, qPrintable(QStringLiteral("%1").arg(box.width())));
    }

    // A quarter arc at the top right of its circle in the drawing (y up) is
    // shown at the top right on screen after the flip.
    void flippedArcKeepsItsPlace() {
        const OJson reply = json(R"({"bounds":[0,0,100,100],"entities":[{"type":"arc","coords":[50,50,10,0.2,1.3]}]})");
        auto scene = PreviewScene::build(PreviewData::fromEntitiesReply(reply));
        const QRectF box = scene->strokes()[0].path.boundingRect();
        // On screen y grows downward, so the top right quarter lies right of x = 50 and above y =
        // 50. The flipped angles run from -1.3 to -0.2, which puts the top near 50 - 10 * sin(1.3)
        // = 40.4.
        QVERIFY2(box.left() >= 50 - 1e-6 && box.bottom() <= 50 + 1e-6 && box.top() < 42,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.left()).arg(box.top()).arg(box.width()).arg(box.height())));
    }

    void sceneSkipsAndClamps() {
        const PreviewData d = dataOf({
            {"lwpolyline", {0, 0, 10, 0, 99}, {}},  // fifth value: no third vertex
            {"line", {1, 2, 3}, {}},                // too few values
            {"circle", {1, 2}, {}},
            {"text", {0, 0, 5}, {}},                // empty text
            {"hatch", {0, 0, 1, 1}, {}},            // other kind
            {"text", {1, 2, 200}, "big"},
            {"text", {3, 4, 0.1}, "small"},
        });
        auto scene = PreviewScene::build(d);
        // Only the polyline and the two non-empty texts count as drawn; the skipped entities do
        // not.
        QCOMPARE(scene->drawnEntityCount(), 3);
        QCOMPARE(scene->strokes().size(), 1);
        const QPainterPath& path = scene->strokes()[0].path;
        // One move and one line: the unpaired 99 adds no vertex.
        QCOMPARE(path.elementCount(), 2);
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(10, 0));
        QList<PreviewText> texts;
        // Texts may be spread over several chunks, so they are gathered first and then recognised
        // by content, not by order.
        for (const auto& chunk : scene->texts()) texts += chunk.texts;
        QCOMPARE(texts.size(), 2);
        for (const PreviewText& t : texts) {
            // Sizes are clamped at both ends: 200 comes down to 50, and 0.1 goes up to 0.5.
            if (t.text == QLatin1String("big")) QCOMPARE(t.size, 50.0f);
            else {
                QCOMPARE(t.size, 0.5f);
                QCOMPARE(t.anchor, QPointF(3, 4));
            }
        }
    }

    // Chunks partition the entities: nothing lost, boxes cover their paths.
    void sceneChunksCoverEverything() {
        QList<PreviewEntityData> entities;
        // Lays out 100 columns by 50 rows of separate lines, each 5 long. Most of them lie outside
        // the 100 by 100 bounds, and they must be kept all the same.
        for (int i = 0; i < 5000; ++i)
            entities.append({"line", {double(i % 100) * 10, double(i / 100) * 10, double(i % 100) * 10 + 5, double(i / 100) * 10}, {}});
        auto scene = PreviewScene::build(dataOf(entities));
        QVERIFY(scene->strokes().size() > 1);
        int subpaths = 0;
        for (const auto& chunk : scene->strokes()) {
            // QRectF::contains returns false for a rectangle without height, so with these
            // horizontal lines the check also needs every chunk to span at least two rows.
            QVERIFY(chunk.box.contains(chunk.path.controlPointRect()));
            // Each separate line adds a move and a line element, so half the element count is the
            // number of lines in the chunk.
            subpaths += chunk.path.elementCount() / 2;
        }
        QCOMPARE(subpaths, 5000);
    }

    void fitAndZoomArithmetic() {
        QVERIFY(!fitTransform(QSizeF(0, 300), {0, 0}, {10, 10}));
        // The smaller ratio wins: 400 / 100 = 4 and 200 / 100 = 2 give a scale of 2, and the given
        // centre lands in the middle of the view.
        const QTransform t = *fitTransform(QSizeF(400, 200), {50, 25}, {100, 100});
        QCOMPARE(t.map(QPointF(50, 25)), QPointF(200, 100));
        QCOMPARE(viewScale(t), 2.0);
        // Zoom keeps the anchor's preview point and clamps the scale.
        const QPointF anchor(123, 45);
        const QPointF before = t.inverted().map(anchor);
        const QTransform z = *zoomedTransform(t, 1.25, anchor);
        QVERIFY((z.inverted().map(anchor) - before).manhattanLength() < 1e-9);
        QCOMPARE(viewScale(*zoomedTransform(t, 1000, anchor)), kMaxZoomScale);
        QCOMPARE(viewScale(*zoomedTransform(t, 1e-6, anchor)), kMinZoomScale);
        // A zero matrix has no inverse, so no preview point can be held under the anchor and the
        // result is empty.
        QVERIFY(!zoomedTransform(QTransform(0, 0, 0, 0, 0, 0), 2, anchor));
        // Panning moves by view pixels, not preview units: 200 + 3 and 100 - 4, with the scale of
        // 2 not applied to the offset.
        QCOMPARE(pannedTransform(t, 3, -4).map(QPointF(50, 25)), QPointF(203, 96));
    }

    void doubleClickRule_data() {
        QTest::addColumn<QList<qint64>>("times");      // microseconds
        QTest::addColumn<QList<QPointF>>("positions");
        QTest::addColumn<QList<bool>>("fits");
        QTest::newRow("quick and close") << QList<qint64>{0, 349'999} << QList<QPointF>{{0, 0}, {19.9, 0}}
                                         << QList<bool>{false, true};
        QTest::newRow("350 ms is too late") << QList<qint64>{0, 350'000} << QList<QPointF>{{0, 0}, {0, 0}}
                                            << QList<bool>{false, false};
        // The distance is measured in a straight line: 12 and 16 are each below 20, but together
        // they give exactly 20, which is already too far.
        QTest::newRow("20 px is too far") << QList<qint64>{0, 1000} << QList<QPointF>{{0, 0}, {12, 16}}
                                          << QList<bool>{false, false};
        // A completed double click clears the stored press, so four quick presses make two pairs
        // and not three overlapping ones.
        QTest::newRow("third press starts anew") << QList<qint64>{0, 100, 200, 300}
                                                 << QList<QPointF>{{5, 5}, {5, 5}, {5, 5}, {5, 5}}
                                                 << QList<bool>{false, true, false, true};
        // The second press comes 400 ms after the first and fails, but it is remembered. The third
        // is only 100 ms after it and therefore completes a double click.
        QTest::newRow("late press becomes the new first") << QList<qint64>{0, 400'000, 500'000}
                                                          << QList<QPointF>{{0, 0}, {0, 0}, {0, 0}}
                                                          << QList<bool>{false, false, true};
    }
    void doubleClickRule() {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<QPointF>, positions);
        QFETCH(QList<bool>, fits);
        // The tracker remembers the previous press, so each row gets a fresh one and its presses
        // must be fed in time order.
        DoubleClickTracker tracker;
        QList<bool> got;
        for (qsizetype i = 0; i < times.size(); ++i) got.append(tracker.press(times[i], positions[i]));
        QCOMPARE(got, fits);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file
// rather than in a header; without it the class's meta-object code would be missing.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
