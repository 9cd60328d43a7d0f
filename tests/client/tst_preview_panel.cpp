// The preview pane driven as a user would: fit, zoom and pan, the double click,
// the region overlay, the shared image cache, the full-window page and what a
// frame actually shows.
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <nlohmann/json.hpp>

#include "preview/fullscreen_preview_page.h"
#include "preview/preview_image_cache.h"
#include "preview/preview_panel.h"
#include "preview/region_select_overlay.h"
#include "ui/theme.h"

using namespace kovela;

namespace {

// Puts a real preview panel into a small window, sends it mouse, wheel and key events, and checks
// the view transform, the decoded image or the pixels of a grabbed frame. A helper builds a load,
// the window struct hands it to the panel and runs the event loop so that the pending fit takes
// place, and the test then acts on the fitted view. Fitting, decoding, rendering and deleting
// happen later than the call that causes them, so tests poll for the result before they rely on
// it. The image cache is shared by the whole process, so decodes are counted from a starting
// value.
std::shared_ptr<const PreviewLoad> drawing(QList<double> bounds, QList<PreviewEntityData> entities = {},
                                           double flipC = 0) {
    PreviewData d;
    d.bounds = std::move(bounds);
    d.entities = std::move(entities);
    d.flipC = flipC;
    return loadDxfPreview(std::move(d));
}

// The image has no alpha channel and PNG is lossless, so a decoded pixel can be compared with the
// fill colour exactly.
QByteArray pngOf(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes the shared buffer itself instead of a copy, because the cache tests need two loads that
// point at the same bytes. The scale of 2 means two image pixels per PDF point.
std::shared_ptr<const PreviewLoad> pageLoad(std::shared_ptr<const QByteArray> png) {
    auto load = std::make_shared<PreviewLoad>();
    load->png = std::move(png);
    load->scaleX = load->scaleY = 2;
    return load;
}

// A window holding one panel, shown offscreen at a fixed size.
struct Shown {
    QWidget window;
    // Owned by the window through its layout, so it is destroyed with the window and must not be
    // deleted here.
    PreviewPanel* panel;
    explicit Shown(QSize size = QSize(600, 400)) {
        auto* layout = new QVBoxLayout(&window);
        // Without margins the panel gets the full window, and the size passed in determines the
        // size of the drawing area.
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new PreviewPanel;
        layout->addWidget(panel);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QWidget* area() const { return panel->drawingArea(); }
    // Computed in floating point: an area of odd width has its centre on a half pixel, which
    // integer division would miss by 0.5.
    QPointF areaCentre() const { return QPointF(area()->width() / 2.0, area()->height() / 2.0); }
    // Loads and waits for the fit that follows the next frame.
    void load(std::shared_ptr<const PreviewLoad> l) {
        panel->setPreviewLoad(std::move(l));
        // Setting a load merely requests a fit, so the event loop has to run before the transform
        // is worth reading.
        QTest::qWait(1);
        QCoreApplication::processEvents();
    }
    // Takes absolute values, so a mirrored axis would still give a positive scale.
    double scale() const { return std::max(std::abs(panel->viewTransform().m11()), std::abs(panel->viewTransform().m22())); }
};

// A positive angle means scrolling up. The event goes straight to the given widget without a hit
// test, so the caller decides whether the area or the overlay receives it.
void wheel(QWidget* target, QPointF pos, int angleY) {
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

// A move names no button as its cause but still reports the held ones, as Qt does for real input.
// Code that looks at the held buttons depends on this.
void mouse(QWidget* target, QEvent::Type type, QPointF pos, Qt::MouseButtons held) {
    QMouseEvent e(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Moves by way of the midpoint, so the receiver sees a movement in progress and not just a jump to
// the end. The release reports no button held.
void drag(QWidget* target, QPointF from, QPointF to) {
    mouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(target, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(target, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The pixel whose square contains the area point.
QPoint pixelAt(QPointF p) { return QPoint(int(std::floor(p.x())), int(std::floor(p.y()))); }

// A black line smoothed across two pixel rows covers each by half and gives about 128, so the
// limit of 140 still accepts it.
bool isDark(QRgb c) { return qRed(c) < 140 && qGreen(c) < 140 && qBlue(c) < 140; }
// Describes a translucent orange over white: red stays high and blue falls clearly behind it.
// Plain white fails, as its red and blue are equal.
bool isOrange(QRgb c) { return qRed(c) > 200 && qGreen(c) > 90 && qGreen(c) < 240 && qBlue(c) < 215 && qRed(c) - qBlue(c) > 40; }

}  // namespace

class TestPreviewPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitCentresAndTouchesTwoEdges() {
        Shown s;
        s.load(drawing({0, 0, 400, 100}));
        // The width decides the scale here, because the content is four times as wide as it is
        // high and the area is not. At that scale the height takes up a quarter of the area's
        // width.
        const QTransform v = s.panel->viewTransform();
        QCOMPARE(v.map(QPointF(200, 50)), s.areaCentre());
        // Wide content: it spans the full width; the height has room to spare.
        QCOMPARE(v.map(QPointF(0, 0)).x(), 0.0);
        QCOMPARE(v.map(QPointF(400, 0)).x(), double(s.area()->width()));
        QVERIFY(v.map(QPointF(0, 0)).y() > 0);
        QCOMPARE(s.panel->worldSize(), QSizeF(400, 100));
    }

    void singlePointIsFittedAsUnitSquare() {
        Shown s;
        // Bounds without any extent would mean a division by zero. They are treated as 1 by 1, so
        // the scale equals the shorter side of the area.
        s.load(drawing({5, 0, 5, 0}));
        QCOMPARE(s.panel->viewTransform().map(QPointF(5, 0)), s.areaCentre());
        QCOMPARE(s.scale(), double(std::min(s.area()->width(), s.area()->height())));
    }

    void fitWithZeroWidthLeavesTheView() {
        QWidget host;
        auto* panel = new PreviewPanel(&host);
        panel->setGeometry(0, 0, 2, 300);  // the area inside has width 0
        host.resize(100, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        panel->setPreviewLoad(drawing({0, 0, 10, 10}));
        QTest::qWait(1);
        QCOMPARE(panel->drawingArea()->width(), 0);
        // Moves the view away from the identity. Otherwise a fit that reset the transform could
        // not be told from one that left it alone.
        panel->_panBy(7, 3);
        const QTransform before = panel->viewTransform();
        panel->_fitBounds();
        QCOMPARE(panel->viewTransform(), before);
    }

    // A collapsed area (no height) keeps the first fit waiting instead of
    // fitting at scale 0; the fit happens once the area opens.
    void collapsedAreaFitsWhenItOpens() {
        QWidget host;
        auto* panel = new PreviewPanel(&host);
        host.resize(400, 300);
        panel->setGeometry(0, 0, 400, 37);  // toolbar only
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        panel->setPreviewLoad(drawing({0, 0, 10, 10}));
        QTest::qWait(1);
        QCOMPARE(panel->drawingArea()->height(), 0);
        // Still the identity. A fit at scale 0 would give a transform without an inverse, and area
        // points could no longer be mapped back to the drawing.
        QCOMPARE(panel->viewTransform(), QTransform());
        panel->setGeometry(0, 0, 400, 300);
        // The resize alone must bring on the waiting fit, as no new load is set. Ten units across
        // an area of some hundred pixels give a scale well above 1.
        QTRY_VERIFY(panel->viewTransform().m11() > 1);
        QCOMPARE(panel->viewTransform().map(QPointF(5, 5)),
                 QPointF(panel->drawingArea()->width() / 2.0, panel->drawingArea()->height() / 2.0));
    }

    // After a fit beyond the zoom limits the first step lands on the limit.
    void zoomStepsClampToLimits_data() {
        QTest::addColumn<QList<double>>("bounds");
        QTest::addColumn<QString>("step");
        QTest::addColumn<double>("expected");
        // At a few hundred pixels of area, half a unit is fitted at a scale in the hundreds and a
        // million units at less than a thousandth. The fit itself is not limited.
        const QList<double> tiny{0, 0, 0.5, 0.5}, huge{0, 0, 1e6, 1e6};
        // Both directions are tried at both ends. Even a step back towards the allowed range is
        // still outside it after one factor, so it lands on the limit too.
        for (const QString& step : {QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("wheelDown"), QStringLiteral("wheelUp")}) {
            QTest::newRow(qPrintable("tiny " + step)) << tiny << step << kMaxZoomScale;
            QTest::newRow(qPrintable("huge " + step)) << huge << step << kMinZoomScale;
        }
    }
    void zoomStepsClampToLimits() {
        QFETCH(QList<double>, bounds);
        QFETCH(QString, step);
        QFETCH(double, expected);
        Shown s;
        s.load(drawing(bounds));
        // Makes sure the fit really went beyond a limit. Without that, the step would not test the
        // clamping.
        QVERIFY(s.scale() > kMaxZoomScale || s.scale() < kMinZoomScale);
        if (step == QLatin1String("in")) s.panel->findChild<QToolButton*>("previewZoomIn")->click();
        else if (step == QLatin1String("out")) s.panel->findChild<QToolButton*>("previewZoomOut")->click();
        else wheel(s.area(), s.areaCentre(), step == QLatin1String("wheelDown") ? -120 : 120);
        QCOMPARE(s.scale(), expected);
    }

    void wheelZoomsAboutThePointerAlsoThroughTheOverlay() {
        Shown s;
        s.load(drawing({0, 0, 100, 100}));
        const double k = s.scale();
        const QPointF pointer(100, 60);
        // The drawing point under the pointer. Zooming about the pointer means that this point
        // stays where it is on screen.
        const QPointF under = s.panel->viewTransform().inverted().map(pointer);
        wheel(s.area(), pointer, -120);  // scrolling down enlarges
        // The factor is exponential in the wheel angle: 120 gives exp(0.24), about 1.27. Equal
        // steps up and down therefore cancel out.
        QVERIFY(std::abs(s.scale() - k * std::exp(120.0 / 500)) < 1e-9);
        QVERIFY((s.panel->viewTransform().inverted().map(pointer) - under).manhattanLength() < 1e-9);

        // The overlay exists while selecting is on and a callback is set, so both are needed
        // before it can be tested.
        s.panel->setOnRegionSelected([](QList<double>) {});
        s.panel->setSelecting(true);
        QVERIFY(s.panel->overlay());
        const double before = s.scale();
        // The overlay lies over the area and gets the wheel events first. It has to pass them on,
        // or the user could not zoom while picking.
        wheel(s.panel->overlay(), pointer, 120);  // scrolling up reduces
        QVERIFY(s.scale() < before);
    }

    void doublePressFitsThroughRealEvents() {
        Shown s;
        qint64 now = 1'000'000;
        // The test supplies the time, so the gap between two presses is exact and does not depend
        // on how fast the machine runs.
        s.panel->setClock([&now] { return now; });
        s.load(drawing({0, 0, 100, 100}));
        const QTransform fitted = s.panel->viewTransform();
        // A drag pans by the pointer's movement.
        mouse(s.area(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
        mouse(s.area(), QEvent::MouseMove, {80, 40}, Qt::LeftButton);
        mouse(s.area(), QEvent::MouseButtonRelease, {80, 40}, Qt::NoButton);
        // From (50, 50) to (80, 40) is 30 to the right and 10 up, applied to the view as it was
        // fitted.
        QCOMPARE(s.panel->viewTransform(), pannedTransform(fitted, 30, -10));
        // A long pause, so that the press that began the drag does not pair up with the next one
        // as a double press.
        now += 2'000'000;
        mouse(s.area(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        now += 349'000;
        // The second press comes 349'000 clock units after the first and a few pixels away, and
        // still counts as a double. The fit happens on the press, without waiting for a release.
        mouse(s.area(), QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
        QCOMPARE(s.panel->viewTransform(), fitted);
    }

    // A resized area fits the drawing again while the view is a fit; once the
    // user zoomed or panned, the view is left alone until a fit is asked for
    // (reset, double click) or a new drawing comes.
    void resizeRefitsOnlyAFittedView_data() {
        QTest::addColumn<QString>("leaveFit");
        QTest::addColumn<QString>("backToFit");
        QTest::newRow("zoom button, reset") << "zoomButton" << "reset";
        QTest::newRow("wheel, double click") << "wheel" << "doubleClick";
        QTest::newRow("drag, new drawing") << "drag" << "newLoad";
    }
    void resizeRefitsOnlyAFittedView() {
        QFETCH(QString, leaveFit);
        QFETCH(QString, backToFit);
        Shown s(QSize(600, 400));
        qint64 now = 1'000'000;
        s.panel->setClock([&now] { return now; });
        s.load(drawing({0, 0, 400, 100}));
        const auto fitsTheArea = [&s] {
            const QTransform v = s.panel->viewTransform();
            return v.map(QPointF(200, 50)) == s.areaCentre() && v.map(QPointF(0, 0)).x() == 0.0 &&
                   v.map(QPointF(400, 0)).x() == double(s.area()->width());
        };
        QVERIFY(fitsTheArea());
        // The panel's frame takes what the window has more than the area.
        const int frame = s.window.width() - s.area()->width();
        const auto resize = [&s, frame](int width, int height) {
            s.window.resize(width, height);
            QTRY_COMPARE(s.area()->width(), width - frame);
            QTest::qWait(1);
        };
        resize(900, 500);
        QVERIFY(fitsTheArea());

        if (leaveFit == "zoomButton") s.panel->findChild<QToolButton*>("previewZoomIn")->click();
        else if (leaveFit == "wheel") wheel(s.area(), {100, 100}, -120);
        else drag(s.area(), {100, 100}, {160, 130});
        const QTransform chosen = s.panel->viewTransform();
        QVERIFY(!fitsTheArea());
        resize(700, 450);
        QCOMPARE(s.panel->viewTransform(), chosen);

        if (backToFit == "reset") {
            s.panel->findChild<QToolButton*>("previewReset")->click();
        } else if (backToFit == "doubleClick") {
            now += 2'000'000;
            mouse(s.area(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
            now += 100'000;
            mouse(s.area(), QEvent::MouseButtonPress, {12, 12}, Qt::LeftButton);
        } else {
            s.load(drawing({0, 0, 400, 100}));
        }
        QVERIFY(fitsTheArea());
        resize(1000, 600);
        QVERIFY(fitsTheArea());
    }

    void highlightRepaintsWithoutFitButNewLoadFits() {
        Shown s;
        auto load = drawing({0, 0, 100, 100});
        s.load(load);
        const QTransform fitted = s.panel->viewTransform();
        // Leaves the fitted view, so that an unwanted fit would be noticed below.
        s.panel->_zoom(2);
        const QTransform zoomed = s.panel->viewTransform();
        s.panel->setHighlight(QList<double>{1, 2, 3, 4});
        // Loads are compared by pointer. Setting the same one again must not touch the zoom, while
        // the equal but new load further down must cause a fit.
        s.load(load);  // same identity: nothing to do
        QTest::qWait(20);
        QCOMPARE(s.panel->viewTransform(), zoomed);
        s.load(drawing({0, 0, 100, 100}));  // equal contents, new identity
        QCOMPARE(s.panel->viewTransform(), fitted);
    }

    void toWorldUnflipsAndOrders() {
        // Scale 2 and an offset of (10, 20): area x 20 maps to (20 - 10) / 2 = 5 and x 100 to 45.
        const QTransform view(2, 0, 0, 2, 10, 20);
        // Preview-frame y 100..200 is area y 220..420; with flipC 500 that is 300..400.
        const QList<double> expected{5, 300, 45, 400};
        QCOMPARE(RegionSelectOverlay::_toWorld(view, 500.0, {20, 220}, {100, 420}), expected);
        // The same rectangle dragged the other way round. The flip already swaps the y values
        // once, so the corners have to be sorted after it and not before.
        QCOMPARE(RegionSelectOverlay::_toWorld(view, 500.0, {100, 420}, {20, 220}), expected);
        // Page images: pixels from the top-left, no flip.
        QCOMPARE(RegionSelectOverlay::_toWorld(QTransform(), std::nullopt, {300, 250}, {100, 50}),
                 (QList<double>{100, 50, 300, 250}));
    }

    void dragThresholdIsEightPixels_data() {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("selects");
        // Exactly 8 pixels is still a click, because the distance has to exceed the threshold.
        QTest::newRow("8.0 px: a click") << QPointF(108, 100) << false;
        // About 6.01 pixels on each axis make 8.5 along the diagonal. Neither axis reaches 8
        // alone, so this checks that the straight distance is measured.
        QTest::newRow("8.5 px selects") << QPointF(106.0104, 106.0104) << true;
    }
    void dragThresholdIsEightPixels() {
        QFETCH(QPointF, to);
        QFETCH(bool, selects);
        Shown s;
        // The flip constant of 100 makes a forgotten flip show up in the reported region.
        s.load(drawing({0, 0, 100, 100}, {}, 100));
        QList<QList<double>> regions;
        s.panel->setOnRegionSelected([&](QList<double> r) { regions.append(r); });
        s.panel->setSelecting(true);
        RegionSelectOverlay* overlay = s.panel->overlay();
        QVERIFY(overlay);
        // The overlay has to cover the area exactly, because its own mouse positions are used as
        // area positions.
        QCOMPARE(overlay->geometry(), s.area()->rect());
        QCOMPARE(s.area()->cursor().shape(), Qt::CrossCursor);
        const QTransform before = s.panel->viewTransform();
        drag(overlay, {100, 100}, to);
        QCOMPARE(s.panel->viewTransform(), before);  // no pan while picking
        QCOMPARE(regions.size(), selects ? 1 : 0);
        // After a selection the start point is kept so that the rectangle can still be drawn.
        // After a mere click it is cleared.
        QCOMPARE(overlay->dragStart().has_value(), selects);  // the rectangle stays drawn
        if (selects)
            QCOMPARE(regions[0], RegionSelectOverlay::_toWorld(before, 100.0, {100, 100}, to));
    }

    void overlayIsFreshEachTimeSelectingTurnsOn() {
        Shown s;
        s.load(drawing({0, 0, 100, 100}));
        s.panel->setSelecting(true);
        QVERIFY(!s.panel->overlay());  // no callback yet
        s.panel->setOnRegionSelected([](QList<double>) {});
        // Setting the callback while selecting is already on must create the overlay too, so the
        // two calls may come in either order. The guarded pointer shows later when the widget is
        // really gone.
        QPointer<RegionSelectOverlay> first = s.panel->overlay();
        QVERIFY(first);
        // Leaves a finished rectangle on the first overlay, which the second one must not show.
        drag(first, {10, 10}, {60, 60});
        s.panel->setSelecting(false);
        QVERIFY(!s.panel->overlay());
        QCOMPARE(s.area()->cursor().shape(), Qt::ArrowCursor);
        // The panel lets go of the overlay at once, but the widget itself is deleted later from
        // the event loop.
        QTRY_VERIFY(!first);
        s.panel->setSelecting(true);
        QVERIFY(s.panel->overlay());
        QVERIFY(!s.panel->overlay()->dragStart());
    }

    void imageCacheKeysOnBufferIdentity() {
        PreviewImageCache& cache = PreviewImageCache::shared();
        auto buffer = std::make_shared<const QByteArray>(pngOf(QSize(40, 20), Qt::red));
        // Other tests decode images through the same cache, so what counts is the difference from
        // here on.
        const int start = cache.decodeCount();
        Shown a, b;
        a.panel->setPreviewLoad(pageLoad(buffer));
        b.panel->setPreviewLoad(pageLoad(buffer));  // another load, same buffer
        QTRY_VERIFY(!a.panel->currentImage().isNull() && !b.panel->currentImage().isNull());
        // Two panels and two loads, but one buffer and therefore one decode.
        QCOMPARE(cache.decodeCount() - start, 1);
        QCOMPARE(a.panel->imageSize(), QSizeF(40, 20));
        QCOMPARE(a.panel->worldSize(), QSizeF(40, 20));
        // Page images already have y running down, so there is no flip constant for them.
        QVERIFY(!a.panel->_dxfFlipC());

        // The same bytes in another buffer. The cache does not compare contents, so this is a miss
        // and costs a second decode.
        auto equalCopy = std::make_shared<const QByteArray>(*buffer);
        QVERIFY(!cache.image(equalCopy));
        b.panel->setPreviewLoad(pageLoad(equalCopy));
        QTRY_COMPARE(cache.decodeCount() - start, 2);

        // A freed buffer's entry never answers for a later buffer.
        std::weak_ptr<const QByteArray> gone = buffer;
        // The other panel has already moved on to the copy, so this load and the local pointer
        // hold the last references to the buffer.
        a.panel->setPreviewLoad(nullptr);
        buffer.reset();
        // Proves that the cache does not keep the bytes alive itself.
        QVERIFY(gone.expired());
        // The allocator may place this buffer at the address just freed. A cache that went by the
        // bare address could then return the old picture.
        auto later = std::make_shared<const QByteArray>(pngOf(QSize(40, 20), Qt::red));
        QVERIFY(!cache.image(later));
    }

    void undecodableBufferKeepsThePicture() {
        Shown s;
        auto good = std::make_shared<const QByteArray>(pngOf(QSize(30, 30), Qt::green));
        s.load(pageLoad(good));
        QTRY_VERIFY(!s.panel->currentImage().isNull());
        s.panel->setPreviewLoad(pageLoad(std::make_shared<const QByteArray>("not a png")));
        // Nothing is supposed to change, so there is no condition to poll for. The fixed wait
        // gives the failed decode time to finish.
        QTest::qWait(100);
        QCOMPARE(s.panel->currentImage().pixelColor(0, 0), QColor(Qt::green));
    }

    void switchingPagesKeepsTheOldImageUntilDecoded() {
        Shown s;
        s.load(pageLoad(std::make_shared<const QByteArray>(pngOf(QSize(100, 50), Qt::blue))));
        QTRY_COMPARE(s.panel->imageSize(), QSizeF(100, 50));
        QTRY_COMPARE(s.panel->viewTransform().map(QPointF(50, 25)), s.areaCentre());
        s.panel->setPreviewLoad(pageLoad(std::make_shared<const QByteArray>(pngOf(QSize(20, 80), Qt::yellow))));
        // Read before the event loop runs. The new page is not decoded yet, and the old picture
        // stays up so that the pane does not flash empty.
        QCOMPARE(s.panel->currentImage().pixelColor(0, 0), QColor(Qt::blue));
        QTRY_COMPARE(s.panel->imageSize(), QSizeF(20, 80));
        // Then the new page is fitted: its height fills the area.
        QTRY_COMPARE(s.panel->viewTransform().map(QPointF(10, 40)), s.areaCentre());
        // At 20 by 80 the height sets the scale, so the bottom edge of the page meets the bottom
        // of the area.
        QCOMPARE(s.panel->viewTransform().map(QPointF(10, 80)).y(), double(s.area()->height()));
    }

    void fullWindowPageComesAndGoes() {
        // Larger than the default window and with full-window mode allowed, since the button that
        // opens it is checked for visibility.
        Shown s(QSize(700, 500));
        s.panel->setAllowFullscreen(true);
        s.panel->setHint(QStringLiteral("预览仅简易查看，不作为专业看图工具"));
        auto* button = s.panel->findChild<QToolButton*>("previewFullscreen");
        QVERIFY(!button->isHidden());
        QVERIFY(s.panel->findChild<QPushButton*>("previewExitFullscreen")->isHidden());

        s.panel->_openFullscreen();  // nothing to show: stays closed
        QVERIFY(!s.panel->fullscreenPage());

        auto load = drawing({0, 0, 100, 100});
        s.load(load);
        s.panel->setHighlight(QList<double>{1, 2, 3, 4});
        button->click();
        FullscreenPreviewPage* page = s.panel->fullscreenPage();
        QVERIFY(page);
        // The page is a child of the top-level window and covers it, so it is no separate window
        // and goes away together with its owner.
        QCOMPARE(page->parentWidget(), &s.window);
        QCOMPARE(page->geometry(), s.window.rect());
        QVERIFY(button->isHidden());
        PreviewPanel* inner = page->panel();
        // The inner panel shares the load instead of copying it, and takes over the mark as well.
        QCOMPARE(inner->previewLoad(), load);
        QCOMPARE(inner->highlight(), (std::optional<QList<double>>{{1, 2, 3, 4}}));
        // The inner panel swaps the buttons: no way to open yet another page, but a way out.
        QVERIFY(inner->findChild<QToolButton*>("previewFullscreen")->isHidden());
        QVERIFY(!inner->findChild<QPushButton*>("previewExitFullscreen")->isHidden());
        QVERIFY(inner->findChild<QLabel*>("previewHint")->isHidden());
        // The inner panel has its own size and makes its own fit, which again takes place after a
        // frame.
        QTRY_COMPARE(inner->viewTransform().map(QPointF(50, 50)),
                     QPointF(inner->drawingArea()->width() / 2.0, inner->drawingArea()->height() / 2.0));

        // The panel forgets the page immediately, while the widget is deleted later. The guarded
        // pointer lets the test wait for the second part.
        QPointer<FullscreenPreviewPage> guard(page);
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(!s.panel->fullscreenPage());
        QVERIFY(!button->isHidden());
        QTRY_VERIFY(!guard);

        // The exit button closes it the same way.
        button->click();
        // The guarded pointer was cleared by the first deletion and now follows the second page,
        // which must be a new widget.
        guard = s.panel->fullscreenPage();
        guard->panel()->findChild<QPushButton*>("previewExitFullscreen")->click();
        QVERIFY(!button->isHidden());
        QTRY_VERIFY(!guard);
    }

    void frameShowsLinesAndHighlight() {
        Shown s(QSize(300, 236));
        // Drawing y up: a horizontal line at y = 50, highlight around (70..90, 10..30).
        PreviewData d = PreviewData::fromEntitiesReply(OJson::parse(
            R"({"bounds":[0,0,100,100],"entities":[{"type":"line","coords":[0,50,100,50]}]})"));
        s.load(loadDxfPreview(std::move(d)));
        // Given with y up, as in the drawing. With bounds from 0 to 100 the flip turns y 10..30
        // into 70..90, so the centre of the mark is looked up at 80.
        s.panel->setHighlight(QList<double>{70, 10, 90, 30});
        const QImage frame = s.area()->grab().toImage();
        const QTransform v = s.panel->viewTransform();
        const QPoint onLine = pixelAt(v.map(QPointF(25, 50)));
        const QPoint inHighlight = pixelAt(v.map(QPointF(80, 100 - 20)));
        const QPoint blank = pixelAt(v.map(QPointF(25, 20)));
        QVERIFY2(isDark(frame.pixel(onLine)), qPrintable(QColor(frame.pixel(onLine)).name()));
        QVERIFY2(isOrange(frame.pixel(inHighlight)), qPrintable(QColor(frame.pixel(inHighlight)).name()));
        QCOMPARE(QColor(frame.pixel(blank)), QColor(Qt::white));
        // The mark sits where the drawing's y-up rectangle lands, not mirrored.
        QCOMPARE(QColor(frame.pixel(pixelAt(v.map(QPointF(80, 20))))), QColor(Qt::white));
    }

    // Large drawings are drawn through a raster rendered off the GUI thread: the
    // first frame shows them, and a pan off the raster brings a fresh one.
    void largeDrawingFramesFollowThePan() {
        Shown s(QSize(300, 236));
        QList<PreviewEntityData> entities;
        // Enough entities to bring in the background raster. They sit around y 900, far from the
        // line at 500 that the test looks at.
        for (int i = 0; i < 25'000; ++i) entities.append({"circle", {double(i % 50), 900 + double(i % 7), 0.01}, {}});
        entities.append({"line", {0, 500, 1000, 500}, {}});  // frame y 500 after the flip below
        s.load(drawing({0, 0, 1000, 1000}, entities, 1000));
        // At four times the fitted size the line is far wider than the area, so it still crosses
        // the whole area after the pan below.
        s.panel->_zoom(4);
        s.area()->grab();  // asks for a raster of the zoomed view
        // The raster is ready when the background work has ended. The next grab can then draw from
        // it.
        QTRY_VERIFY(!s.panel->isRenderingInBackground());
        const QTransform v = s.panel->viewTransform();
        const QImage first = s.area()->grab().toImage();
        const QPoint onLine = pixelAt(v.map(QPointF(500, 500)));
        QVERIFY2(isDark(first.pixel(onLine)), qPrintable(QColor(first.pixel(onLine)).name()));
        // Pan further than the raster's margin (a quarter of the area): the part of the
        // area the old raster never covered must fill in with the line.
        const int w = s.area()->width();
        // The raster reaches a quarter of the width beyond the area. Shifted left by 0.7 it ends
        // at 1.25 - 0.7 = 0.55 of the width, which leaves the right part uncovered.
        s.panel->_panBy(-0.7 * w, 0);
        const QPoint uncovered(w - 15, onLine.y());  // right of what the old raster held
        // The first frame after the pan still uses the old raster, so this spot is blank. The same
        // frame asks for a new one.
        QCOMPARE(QColor(s.area()->grab().toImage().pixel(uncovered)), QColor(Qt::white));
        // Each attempt grabs again, so the line appears as soon as the new raster has arrived.
        QTRY_VERIFY(isDark(s.area()->grab().toImage().pixel(uncovered)));
    }

    // The first frame of a large drawing is its coarse level (its largest
    // strokes), painted at once; the full picture replaces it without a new load.
    void largeDrawingsCoarseFrameIsReplacedByTheFullOne() {
        Shown s(QSize(300, 236));
        QList<PreviewEntityData> entities;
        entities.append({"line", {0, 500, 1000, 500}, {}});
        // 20,000 strokes of extent 6 over one square and 5,000 of extent 2 over
        // another: the coarse level holds the long line and the larger strokes only.
        for (int i = 0; i < 20'000; ++i) {
            const double x = 100 + i % 100, y = 700 + (i / 100) % 100;
            entities.append({"line", {x, y, x + 6, y + 1}, {}});
        }
        for (int i = 0; i < 5'000; ++i) {
            const double x = 800 + i % 50, y = 700 + (i / 50) % 50;
            entities.append({"line", {x, y, x + 2, y}, {}});
        }
        s.panel->setPreviewLoad(drawing({0, 0, 1000, 1000}, entities, 1000));
        // Painted without the event loop: nothing from the background render can have arrived.
        const QImage coarse = s.area()->grab().toImage();
        QVERIFY(s.panel->showsCoarseFrame());
        const QTransform v = s.panel->viewTransform();
        const QPoint onLine = pixelAt(v.map(QPointF(500, 500)));
        const QPoint large = pixelAt(v.map(QPointF(150, 750)));
        const QPoint small = pixelAt(v.map(QPointF(825, 725)));
        QVERIFY(isDark(coarse.pixel(onLine)));
        QVERIFY(isDark(coarse.pixel(large)));
        QCOMPARE(QColor(coarse.pixel(small)), QColor(Qt::white));

        QTRY_VERIFY(!s.panel->showsCoarseFrame());
        QCOMPARE(s.panel->viewTransform(), v);
        const QImage full = s.area()->grab().toImage();
        QVERIFY(isDark(full.pixel(onLine)));
        QVERIFY(isDark(full.pixel(large)));
        QVERIFY2(isDark(full.pixel(small)), qPrintable(QColor(full.pixel(small)).name()));
    }

    void pageFrameScalesHighlightFromPoints() {
        Shown s(QSize(300, 236));
        s.load(pageLoad(std::make_shared<const QByteArray>(pngOf(QSize(100, 100), Qt::white))));
        QTRY_VERIFY(!s.panel->currentImage().isNull());
        QTRY_COMPARE(s.panel->viewTransform().map(QPointF(50, 50)), s.areaCentre());
        s.panel->setHighlight(QList<double>{10, 10, 20, 20});  // PDF points: pixels 20..40
        const QImage frame = s.area()->grab().toImage();
        const QTransform v = s.panel->viewTransform();
        QVERIFY(isOrange(frame.pixel(pixelAt(v.map(QPointF(30, 30))))));
        // Pixel 15 would be inside the mark if the points 10..20 were taken for pixels. White here
        // proves that they were scaled.
        QCOMPARE(QColor(frame.pixel(pixelAt(v.map(QPointF(15, 15))))), QColor(Qt::white));
    }

    void emptyAreaFollowsTheThemeAndSaysWhyAFileFailed_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("failure");
        QTest::newRow("light, nothing chosen") << false << QString();
        QTest::newRow("dark, nothing chosen") << true << QString();
        QTest::newRow("dark, failed file") << true << QStringLiteral("预览失败：b.dxf - 文件损坏");
    }
    void emptyAreaFollowsTheThemeAndSaysWhyAFileFailed() {
        QFETCH(bool, dark);
        QFETCH(QString, failure);
        Shown s;
        // The text and background colours are derived from the palette, so it is set before
        // anything is drawn.
        s.panel->setPalette(theme::palette(dark));
        // A drawing first: a failed load replaces it, it is not kept on screen.
        s.load(drawing({0, 0, 100, 100}, {{QStringLiteral("line"), {0, 0, 100, 100}, {}}}, 100));
        QVERIFY(s.panel->showsDrawing());
        QCOMPARE(QColor(s.area()->grab().toImage().pixel(2, 2)), QColor(Qt::white));  // drawings stay on white
        // No load stands for nothing chosen, which shows the prompt. The diagonal from the drawing
        // passed 40 pixels left of and above the centre, clear of the text, so that spot tells at
        // the end whether it has gone.
        s.load(failure.isEmpty() ? nullptr : loadPreviewFailure(failure));
        QVERIFY(!s.panel->showsDrawing());
        const QImage frame = s.area()->grab().toImage();
        const QColor base = theme::palette(dark).color(QPalette::Base);
        QCOMPARE(QColor(frame.pixel(2, 2)), base);
        // The centred text: the prompt, or the failure in the error colour.
        const QColor ink = failure.isEmpty() ? theme::palette(dark).color(QPalette::PlaceholderText)
                                             : theme::errorColor(theme::palette(dark));
        // Two counts: pixels that differ from the background show that there is text, and pixels
        // close to the ink show its colour. Smoothed glyph edges are blends, so few pixels match
        // closely.
        int inked = 0, nearInk = 0;
        // The text is centred, so a band of 24 rows around the middle is enough to find it.
        for (int y = frame.height() / 2 - 12; y < frame.height() / 2 + 12; ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c(frame.pixel(x, y));
                if (c == base) continue;
                ++inked;
                const int d = std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue());
                nearInk += d < 40;
            }
        QVERIFY2(inked > 30, qPrintable(QString::number(inked)));
        QVERIFY2(nearInk > 5, qPrintable(QString::number(nearInk)));
        // The diagonal line of the drawing is gone.
        QCOMPARE(QColor(frame.pixel(frame.width() / 2 - 40, frame.height() / 2 - 40)), base);
    }

    void fittedPageIsAveragedNotSampled() {
        // A print-size page with a 2-pixel frame and hairlines 8 pixels apart,
        // shown about a fifth of its size: every screen pixel covers a frame
        // or hairline pixel, so none may come out paper-white.
        QImage page(2000, 1400, QImage::Format_RGB32);
        page.fill(Qt::white);
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (x < 2 || y < 2 || x >= page.width() - 2 || y >= page.height() - 2 || x % 8 == 0)
                    page.setPixel(x, y, qRgb(0, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer, "PNG");
        Shown s(QSize(420, 330));
        s.load(pageLoad(std::make_shared<const QByteArray>(bytes)));
        QTRY_VERIFY(!s.panel->currentImage().isNull());
        QTRY_COMPARE(s.panel->viewTransform().map(QPointF(1000, 700)), s.areaCentre());
        const double k = s.scale();
        // Confirms that the page is reduced strongly enough for the difference between averaging
        // and sampling to show.
        QVERIFY2(k < 0.25, qPrintable(QString::number(k)));
        s.area()->grab();  // the first frame asks for the page at this size
        // The page is scaled in the background. Until that ends, a frame need not show the
        // averaged picture.
        QTRY_VERIFY(!s.panel->isScalingPage());
        const QImage frame = s.area()->grab().toImage();
        // The page rectangle rarely ends on whole pixels. It is widened to full ones and then
        // clipped, so that reading a pixel stays inside the frame.
        const QRect shown = s.panel->viewTransform().mapRect(QRectF(0, 0, 2000, 1400)).toAlignedRect() & frame.rect();
        // Hairlines: one pixel in eight is black, so the page reads as an even light grey.
        int lightest = 0, darkest = 255;
        // Leaves out three pixels at each end, where the black page frame would darken the
        // reading.
        for (int x = shown.left() + 3; x < shown.right() - 3; ++x) {
            const int v = qGray(frame.pixel(x, shown.center().y()));
            lightest = std::max(lightest, v);
            darkest = std::min(darkest, v);
        }
        // One black pixel in eight averages to 255 * 7 / 8, about 223. Sampling would hit a
        // hairline in some columns and paper in others, with values near 0 and 255.
        QVERIFY2(lightest < 245 && lightest - darkest < 70,
                 qPrintable(QStringLiteral("grey from %1 to %2").arg(darkest).arg(lightest)));
        // The frame: the top edge stays visible all along.
        const int top = shown.top();
        for (int x = shown.left() + 3; x < shown.right() - 3; x += 7) {
            // The edge can fall across two rows, so the darker one counts. The row below is
            // limited to the last row of the image.
            const int v = std::min(qGray(frame.pixel(x, top)), qGray(frame.pixel(x, std::min(top + 1, frame.height() - 1))));
            // Two black pixels at about a fifth cover 0.4 of a row, giving roughly 150. Split
            // evenly over two rows they still give about 200, below the limit.
            QVERIFY2(v < 220, qPrintable(QStringLiteral("frame at x=%1 reads %2").arg(x).arg(v)));
        }
    }
};

// The window tests need a widget application, which this main() creates. The moc include has to
// follow because the test class is defined in this source file.
QTEST_MAIN(TestPreviewPanel)
#include "tst_preview_panel.moc"
