// Paint time of the preview pane on a synthetic 200,000-entity drawing (an A0
// sheet at 1:100 in millimetres: lines, polylines, circles, arcs and texts in
// clustered parts, as a plant or building plan has them). Shows it in a
// PreviewPanel of 1600 × 900 and renders the drawing area into an image:
// the first frame (with the conversion of the drawing), then frames at fit,
// over 100 pan steps and over 20 zoom steps, at 60 frames per second; reports
// median and worst paint time, how many frames showed a raster that was still
// being replaced for the current view, and what one such background render costs.
//   QT_QPA_PLATFORM=offscreen bench_preview_paint [entities]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/preview_data.h"
#include "preview/preview_panel.h"
#include "preview/preview_scene.h"
#include "preview/preview_scene_raster.h"

using namespace kovela;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kWidth = 84100, kHeight = 59400;

PreviewData makeDrawing(int count) {
    QRandomGenerator rng(20261215);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); };
    PreviewData d;
    d.bounds = {0, 0, kWidth, kHeight};
    d.flipC = kHeight;
    d.entities.reserve(count);
    // Parts: clusters of entities around a centre, some dense, some sparse.
    QPointF centre;
    double spread = 1000;
    for (int i = 0; i < count; ++i) {
        if (i % 400 == 0) {
            centre = QPointF(uniform(2000, kWidth - 2000), uniform(2000, kHeight - 2000));
            spread = uniform(300, 3000);
        }
        const double x = std::clamp(centre.x() + uniform(-spread, spread), 0.0, kWidth);
        const double y = std::clamp(centre.y() + uniform(-spread, spread), 0.0, kHeight);
        const int roll = int(rng.bounded(100));
        PreviewEntityData e;
        if (roll < 45) {
            e.type = QStringLiteral("line");
            const double len = uniform(50, 3000), a = rng.bounded(4) * kPi / 2 + (roll < 5 ? uniform(0, kPi) : 0);
            e.coords = {x, y, x + len * std::cos(a), y + len * std::sin(a)};
        } else if (roll < 65) {
            e.type = QStringLiteral("lwpolyline");
            const int n = 4 + int(rng.bounded(9));
            double px = x, py = y;
            for (int v = 0; v < n; ++v) {
                e.coords << px << py;
                (v % 2 ? py : px) += uniform(-600, 600);
            }
        } else if (roll < 77) {
            e.type = QStringLiteral("circle");
            e.coords = {x, y, uniform(20, 500)};
        } else if (roll < 85) {
            e.type = QStringLiteral("arc");
            const double start = uniform(-kPi, kPi);
            e.coords = {x, y, uniform(50, 800), start, start + uniform(0.3, 3)};
        } else if (qEnvironmentVariableIsSet("BENCH_NO_TEXT")) {
            e.type = QStringLiteral("line");
            e.coords = {x, y, x + 100, y};
        } else {
            e.type = QStringLiteral("text");
            const double h = roll < 97 ? 250 : (roll < 99 ? 500 : 1000);
            e.coords = {x, y, h};
            e.text = roll % 2 ? QStringLiteral("M12×1.5-%1").arg(i % 1000) : QStringLiteral("支架 %1").arg(i % 100);
        }
        d.entities.append(std::move(e));
    }
    return d;
}

struct Frames {
    std::vector<double> ms;
    int stale = 0;  // frames shown while a raster for the view was still being rendered
    void report(const char* what) {
        if (ms.empty()) return;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        std::printf("%-28s frames %3zu  median %7.2f ms  p90 %7.2f ms  worst %7.2f ms  stale %3d\n", what, s.size(),
                    s[s.size() / 2], s[std::min(s.size() - 1, s.size() * 9 / 10)], s.back(), stale);
    }
};

// One frame, paced at 60 per second: the event loop runs for the rest of the
// 16.7 ms, as it does on screen, so images rendered in the background arrive.
double renderOnce(PreviewPanel& panel, QImage& target, Frames* frames = nullptr) {
    QElapsedTimer t;
    t.start();
    panel.drawingArea()->render(&target);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (frames) {
        frames->ms.push_back(ms);
        if (panel.isRenderingInBackground()) ++frames->stale;
    }
    while (frames && t.nsecsElapsed() < 16'700'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200000;

    QElapsedTimer t;
    t.start();
    auto load = loadDxfPreview(makeDrawing(count));
    std::printf("entities %d, synthetic drawing made in %.0f ms\n", count, double(t.nsecsElapsed()) / 1e6);

    PreviewPanel panel;
    // Only the frames rendered below are painted; no backing store in between.
    panel.setAttribute(Qt::WA_DontShowOnScreen, true);
    panel.resize(1600, 900 + 37);
    panel.show();
    QCoreApplication::processEvents();
    QWidget* area = panel.drawingArea();
    QImage target(area->size(), QImage::Format_ARGB32_Premultiplied);
    std::printf("drawing area %dx%d\n", area->width(), area->height());

    t.restart();
    panel.setPreviewLoad(load);
    const double convert = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    QCoreApplication::processEvents();  // the fit after the first frame's layout
    renderOnce(panel, target);
    const double first = double(t.nsecsElapsed()) / 1e6;
    std::printf("conversion into paths %.1f ms, first frame %.1f ms\n", convert, first);
    panel._fitBounds();

    Frames fit, pan, zoom, zoomedPan;
    for (int i = 0; i < 20; ++i) renderOnce(panel, target, &fit);
    for (int i = 0; i < 100; ++i) {
        panel._panBy(i < 50 ? 15 : -15, i % 20 < 10 ? 6 : -6);
        renderOnce(panel, target, &pan);
    }
    panel._fitBounds();
    for (int i = 0; i < 20; ++i) {
        panel._zoom(i < 12 ? 1.25 : 0.8);
        renderOnce(panel, target, &zoom);
    }
    // Zoomed in to where the 2.5 mm texts are readable, then panned across.
    panel._fitBounds();
    panel._zoom(4);
    for (int i = 0; i < 100; ++i) {
        panel._panBy(-12, i % 2 ? 5 : -5);
        renderOnce(panel, target, &zoomedPan);
    }
    // What a background render of the whole view costs (it runs off the GUI thread).
    Frames background;
    if (auto scene = PreviewScene::build(*load->data)) {
        panel._fitBounds();
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer r;
            r.start();
            PreviewSceneRaster::render(*scene, panel.viewTransform(), area->size() * 2, 1);
            background.ms.push_back(double(r.nsecsElapsed()) / 1e6);
        }
    }
    fit.report("at fit");
    pan.report("panning at fit");
    zoom.report("zoom steps (x1.25, x0.8)");
    zoomedPan.report("panning at 4x fit");
    background.report("background render at fit");
    target.save(qEnvironmentVariable("PREVIEW_BENCH_PNG", QStringLiteral("/tmp/preview_bench.png")));
    return 0;
}
