/*
 * Shows a drawing or a decoded page image in a canvas below a toolbar and keeps the transform that
 * places it. A new load replaces the scene, the raster and, if the PNG buffer differs, the image,
 * then requests a fit that waits until the canvas has a size. Fit, zoom and pan all go through
 * setView; m_viewIsFit remembers whether the view is still the fitted one, which decides whether a
 * resize fits again. paintArea applies a waiting fit and hands the current state to a
 * PreviewPainter. Decoding, page scaling and rasters finish later and end in a canvas update, so
 * the next frame picks up their result.
 */
#include "preview_panel.h"

#include "ui/widgets/spinner.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "fullscreen_preview_page.h"
#include "preview_canvas.h"
#include "preview_icons.h"
#include "preview_image_cache.h"
#include "preview_page_scaler.h"
#include "preview_painter.h"
#include "preview_scene.h"
#include "preview_scene_raster.h"
#include "region_select_overlay.h"
#include "ui/theme.h"

namespace kovela {

namespace {

constexpr int kToolbarHeight = 36;
constexpr double kCornerRadius = 8;

// Microseconds since the first call, from one clock shared by all panels. Only differences between
// two readings mean anything; the clock is monotonic, so setting the system time does not disturb
// them.
qint64 monotonicMicros() {
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.nsecsElapsed() / 1000;
}

// The scene of the last drawing converted, kept only while some panel uses it,
// so the full-window panel reuses the main panel's conversion.
std::shared_ptr<const PreviewScene> sceneFor(const std::shared_ptr<const PreviewData>& data) {
    // Weak references, so this cache keeps neither data nor scene alive. A hit needs the scene
    // alive and the very same data object; equal data in another object is converted again. The
    // statics have no lock, so calls belong on the GUI thread.
    static std::weak_ptr<const PreviewData> s_lastData;
    static std::weak_ptr<const PreviewScene> s_lastScene;
    if (auto scene = s_lastScene.lock(); scene && s_lastData.lock() == data) return scene;
    auto scene = PreviewScene::build(*data);
    s_lastData = data;
    s_lastScene = scene;
    return scene;
}

QToolButton* _toolBtn(QWidget* parent, PreviewIcon icon, const QString& label, const QString& name,
                      std::function<void()> action) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(previewIcon(icon, parent->palette().color(QPalette::ButtonText)));
    b->setIconSize(QSize(15, 15));
    b->setMinimumSize(24, 24);
    b->setAutoRaise(true);
    b->setToolTip(label);
    // The parent is the connection's context, so the action cannot run once the toolbar is gone.
    QObject::connect(b, &QToolButton::clicked, parent, [action = std::move(action)] { action(); });
    return b;
}

}  // namespace

PreviewPanel::PreviewPanel(QWidget* parent) : QFrame(parent), m_clock(monotonicMicros) {
    setObjectName(QStringLiteral("previewPanel"));
    setFrameShape(QFrame::NoFrame);  // the rounded border is painted below
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 3);  // keeps the rounded corners clear
    layout->setSpacing(0);
    // Comes before the canvas because it appends the bar to the same vertical layout, which puts
    // the toolbar on top. It also creates the widgets that updateToolbar needs below.
    buildToolbar();
    m_canvas = new PreviewCanvas(this);
    layout->addWidget(m_canvas, 1);
    m_raster = new PreviewSceneRaster([this] { m_canvas->update(); }, this);
    // The scaler answers null while it works. This repaint makes paintArea ask again for the same
    // scale and get the finished image.
    m_pageScaler = new PreviewPageScaler([this] { m_canvas->update(); }, this);
    updateToolbar();
}

PreviewPanel::~PreviewPanel() {
    if (m_fullscreenPage) {
        // The page's callbacks lead back to this panel, so it is detached before it is deleted.
        // The pointer is already null if the page closed earlier.
        m_fullscreenPage->detach();
        delete m_fullscreenPage.data();
    }
}

// An icon gets its colour when it is made, so a palette change means making each one again.
// Buttons are covered only if they were added to m_iconButtons; the eye is a label and takes the
// window text colour instead.
void PreviewPanel::recolorIcons() {
    const QColor text = palette().color(QPalette::ButtonText);
    for (const auto& [button, icon] : m_iconButtons) button->setIcon(previewIcon(icon, text));
    m_eye->setPixmap(previewIcon(PreviewIcon::Eye, palette().color(QPalette::WindowText)).pixmap(15, 15));
}

void PreviewPanel::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // A palette change can arrive before the toolbar exists, hence the test of m_eye.
    if (e->type() == QEvent::PaletteChange && m_eye) recolorIcons();
}

void PreviewPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the one-pixel pen inside the widget: at width 200 the path runs
    // from 0.5 to 199.5, so the stroke covers 0 to 1 and 199 to 200.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

void PreviewPanel::buildToolbar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("previewToolbar"));
    bar->setFixedHeight(kToolbarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);

    m_eye = new QLabel(bar);
    row->addWidget(m_eye);
    auto* title = new QLabel(QStringLiteral("预览视图"), bar);
    title->setObjectName(QStringLiteral("previewTitle"));
    row->addWidget(title);
    // A large drawing or a scanned page takes seconds to come: say that it is coming.
    m_busy = new QWidget(bar);
    m_busy->setObjectName(QStringLiteral("previewBusy"));
    auto* busyRow = new QHBoxLayout(m_busy);
    busyRow->setContentsMargins(4, 0, 4, 0);
    busyRow->setSpacing(4);
    busyRow->addWidget(new Spinner(m_busy, 14));
    auto* busyText = new QLabel(QStringLiteral("加载中…"), m_busy);
    busyText->setForegroundRole(QPalette::PlaceholderText);
    busyRow->addWidget(busyText);
    m_busy->hide();
    row->addWidget(m_busy);
    m_busyDelay.setSingleShot(true);
    m_busyDelay.setInterval(kBusyDelayMs);
    connect(&m_busyDelay, &QTimer::timeout, m_busy, &QWidget::show);
    row->addSpacing(6);
    auto addTool = [&](PreviewIcon icon, const QString& label, const QString& name, std::function<void()> action) {
        QToolButton* b = _toolBtn(bar, icon, label, name, std::move(action));
        m_iconButtons.append({b, icon});
        row->addWidget(b);
        return b;
    };
    // The two button factors are reciprocals, 1.25 × 0.8 = 1, so one step in and one step out
    // cancel unless zoomedTransform refuses one of them.
    addTool(PreviewIcon::ZoomIn, QStringLiteral("放大"), QStringLiteral("previewZoomIn"), [this] { _zoom(1.25); });
    addTool(PreviewIcon::ZoomOut, QStringLiteral("缩小"), QStringLiteral("previewZoomOut"), [this] { _zoom(0.8); });
    addTool(PreviewIcon::Reset, QStringLiteral("重置视图"), QStringLiteral("previewReset"), [this] { _fitBounds(); });
    m_fullscreenButton = addTool(PreviewIcon::Fullscreen, QStringLiteral("全屏显示"), QStringLiteral("previewFullscreen"),
                                 [this] { _openFullscreen(); });
    row->addStretch(1);

    m_exitButton = new QPushButton(previewIcon(PreviewIcon::ExitFullscreen, palette().color(QPalette::ButtonText)),
                                   QStringLiteral("退出全屏 (Esc)"), bar);
    m_exitButton->setObjectName(QStringLiteral("previewExitFullscreen"));
    m_exitButton->setFocusPolicy(Qt::NoFocus);  // Escape stays with the page
    connect(m_exitButton, &QPushButton::clicked, this, [this] {
        // Runs a copy, so the function object outlives the call even if leaving full screen
        // replaces the member or destroys this panel.
        if (const auto exit = m_onExitFullscreen) exit();
    });
    row->addWidget(m_exitButton);
    m_iconButtons.append({m_exitButton, PreviewIcon::ExitFullscreen});
    recolorIcons();
    m_hintLabel = new QLabel(bar);
    m_hintLabel->setObjectName(QStringLiteral("previewHint"));
    QFont small = m_hintLabel->font();
    // Two points below the normal font but at least 6. A font sized in pixels reports a point size
    // of -1, and the lower limit turns that into 6 as well.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    m_hintLabel->setFont(small);
    m_hintLabel->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_hintLabel);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

// Two flags with similar names: m_inFullscreen means this panel has opened a full-window page,
// m_isFullscreen means this panel is the one shown inside such a page.
void PreviewPanel::updateToolbar() {
    m_fullscreenButton->setVisible(m_allowFullscreen && !m_inFullscreen);
    m_exitButton->setVisible(m_isFullscreen);
    m_hintLabel->setVisible(!m_isFullscreen);
    m_hintLabel->setText(m_hint);
}

void PreviewPanel::setBusy(bool busy) {
    // Shown only when a load lasts: a quick one does not flicker.
    if (busy && !m_busy->isVisible()) m_busyDelay.start();
    // Stopping the timer matters as much as hiding: a load that ends within the delay would
    // otherwise still bring up the indicator afterwards.
    if (!busy) {
        m_busyDelay.stop();
        m_busy->hide();
    }
}

// Asks for the indicator's own state, so it also answers true while the window around it is not on
// screen.
bool PreviewPanel::busyShown() const { return !m_busy->isHidden(); }

QWidget* PreviewPanel::drawingArea() const { return m_canvas; }
bool PreviewPanel::isRenderingInBackground() const { return m_raster->isRendering(); }
bool PreviewPanel::showsCoarseFrame() const { return m_raster->showsCoarse(); }
bool PreviewPanel::isScalingPage() const { return m_pageScaler->isScaling(); }
RegionSelectOverlay* PreviewPanel::overlay() const { return m_overlay.data(); }
FullscreenPreviewPage* PreviewPanel::fullscreenPage() const { return m_fullscreenPage.data(); }

// ---- parameters ----

void PreviewPanel::setPreviewLoad(std::shared_ptr<const PreviewLoad> load) {
    // Identity, not content, is compared: a new load object goes through all the steps below even
    // if it holds equal data.
    if (load == m_load) return;
    // Must be worked out before m_load is overwritten. A new load that shares the old PNG buffer
    // keeps the decoded image, its levels and its scaled copy.
    const bool pngChanged = !load || !m_load || load->png != m_load->png;
    m_load = std::move(load);
    if (!m_load || !m_load->data) m_scene.reset();
    else m_scene = sceneFor(m_load->data);
    // A scene for which no raster is wanted resets it to null, which also drops the previous
    // drawing; paintArea makes the same test before using the raster.
    m_raster->reset(m_scene && PreviewSceneRaster::wanted(*m_scene) ? m_scene : nullptr);
    // Reads m_load, so it follows the assignment. Without a PNG it clears the old image at once,
    // and the fit requested below then uses the drawing's bounds.
    if (pngChanged) _loadPng();
    _updateWorldFromDxf();
    requestFit();
    updateOverlay();
    m_canvas->update();
}

void PreviewPanel::setHighlight(std::optional<QList<double>> rect) {
    m_highlight = std::move(rect);
    m_canvas->update();
}

void PreviewPanel::setSelecting(bool on) {
    if (on == m_selecting) return;
    m_selecting = on;
    updateOverlay();
}

void PreviewPanel::setOnRegionSelected(std::function<void(QList<double>)> cb) {
    m_onRegionSelected = std::move(cb);
    updateOverlay();
}

void PreviewPanel::setHint(const QString& hint) {
    m_hint = hint;
    updateToolbar();
}

void PreviewPanel::setAllowFullscreen(bool allow) {
    m_allowFullscreen = allow;
    updateToolbar();
}

void PreviewPanel::setFullscreenMode(std::function<void()> onExit) {
    m_isFullscreen = true;
    m_onExitFullscreen = std::move(onExit);
    updateToolbar();
}

void PreviewPanel::updateOverlay() {
    const bool hasContent = m_load && (m_load->data || m_load->png);
    // The overlay exists exactly while these three conditions hold, so each setter that changes
    // one of them calls this method. A PNG counts as content before it is decoded.
    const bool show = m_selecting && m_onRegionSelected && hasContent;
    m_canvas->setCursor(m_selecting ? Qt::CrossCursor : Qt::ArrowCursor);
    if (show == bool(m_overlay)) return;
    if (!show) {
        // Later: the overlay may be inside its own release handler right now.
        m_overlay->hide();
        m_overlay->deleteLater();
        // Cleared now rather than at the deferred deletion, so that a selection switched on again
        // right away creates a new overlay.
        m_overlay = nullptr;
        return;
    }
    // The overlay asks for the view and the flip through functions, so it sees the current values
    // after a zoom or a new load. The guarded pointer makes them answer with defaults if the panel
    // is gone.
    QPointer<PreviewPanel> self(this);
    m_overlay = new RegionSelectOverlay(
        [self] { return self ? self->m_view : QTransform(); },
        [self] { return self ? self->_dxfFlipC() : std::nullopt; },
        [self](QList<double> region) {
            if (self && self->m_onRegionSelected) {
                // A copy again: the receiver may call setOnRegionSelected, which would replace the
                // function while it runs.
                const auto cb = self->m_onRegionSelected;
                cb(std::move(region));
            }
        },
        m_canvas);
    m_overlay->setGeometry(m_canvas->rect());
    m_overlay->show();
    m_overlay->raise();
}

// ---- view ----

void PreviewPanel::setView(const QTransform& view) {
    // Does not touch m_viewIsFit; the callers set it first, true for a fit and false for a zoom or
    // pan.
    if (view == m_view) return;
    m_view = view;
    m_canvas->update();
}

void PreviewPanel::_fitBounds() {
    QPointF centre;
    QSizeF size;
    // A decoded image wins over drawing bounds, in the same order as the painter chooses what to
    // draw.
    if (!m_image.isNull() && m_imageSize) {
        size = *m_imageSize;
        centre = QPointF(size.width() / 2, size.height() / 2);
    } else {
        const QList<double> b = m_load && m_load->data && m_load->data->bounds.size() >= 4
                                    ? m_load->data->bounds : QList<double>{0, 0, 100, 100};
        // Each side counts as at least 1, so a flat drawing does not lead to a division by zero:
        // bounds 0, 0, 50, 0 give a size of 50 × 1 about the centre 25, 0.
        size = QSizeF(std::max(std::abs(b[2] - b[0]), 1.0), std::max(std::abs(b[3] - b[1]), 1.0));
        centre = QPointF((b[0] + b[2]) / 2, (b[1] + b[3]) / 2);
    }
    const std::optional<QTransform> fitted = fitTransform(QSizeF(m_canvas->size()), centre, size);
    if (!fitted) return;
    m_worldCentre = centre;
    m_worldSize = size;
    m_viewIsFit = true;
    setView(*fitted);
}

void PreviewPanel::_zoom(double factor, std::optional<QPointF> anchor) {
    const QPointF at = anchor.value_or(QPointF(m_canvas->width() / 2.0, m_canvas->height() / 2.0));
    const auto next = zoomedTransform(m_view, factor, at);
    // A refused or ineffective step returns before m_viewIsFit is cleared, so a fitted view keeps
    // following resizes.
    if (!next || *next == m_view) return;
    m_viewIsFit = false;
    setView(*next);
}

void PreviewPanel::_panBy(double dx, double dy) {
    const QTransform next = pannedTransform(m_view, dx, dy);
    if (next == m_view) return;
    m_viewIsFit = false;
    setView(next);
}

std::optional<double> PreviewPanel::_dxfFlipC() const {
    // The flip applies only while the drawing itself is shown. With flipC 100, a highlight from y
    // 20 to 30 is drawn from 70 to 80; once an image is decoded, the highlight is scaled to its
    // pixels instead.
    if (m_load && m_load->data && m_image.isNull()) return m_load->data->flipC;
    return std::nullopt;
}

void PreviewPanel::requestFit() {
    // Several requests before the timer fires result in one fit: the first to be applied clears
    // the flag and the other timers find nothing to do.
    m_fitPending = true;
    // After the frame that follows the change, when the area has its size.
    QTimer::singleShot(0, this, [this] { applyPendingFit(); });
}

void PreviewPanel::applyPendingFit() {
    // A collapsed area would give a zero scale that no zoom step can undo, so a
    // pending fit waits until the area has both sides.
    if (!m_fitPending || m_canvas->width() <= 0 || m_canvas->height() <= 0) return;
    m_fitPending = false;
    _fitBounds();
}

void PreviewPanel::areaResized() {
    // The overlay is a child of the canvas outside any layout, so its size has to be set by hand.
    if (m_overlay) m_overlay->setGeometry(m_canvas->rect());
    // A view the user zoomed or panned is theirs; a fitted one follows the area.
    if (m_viewIsFit) m_fitPending = true;
    // Called even when the view is not a fitted one, because an earlier request may have been
    // waiting for the area to get a size.
    applyPendingFit();
}

// ---- loading ----

void PreviewPanel::_loadPng() {
    const std::shared_ptr<const QByteArray> buffer = m_load ? m_load->png : nullptr;
    // Noted before the request, since the callback compares against it to tell whether its result
    // is still wanted.
    m_pngBuffer = buffer;
    if (!buffer) {
        m_image = QImage();
        m_imageLevels.reset();
        m_pageScaler->reset(nullptr);
        m_imageSize.reset();
        return;
    }
    // The image on screen stays until the new one is ready.
    QPointer<PreviewPanel> self(this);
    PreviewImageCache::shared().request(buffer, this, [self, buffer](const QImage& image, QSizeF size) {
        // If page B is set while page A is decoding, A's result arrives with m_pngBuffer already
        // at B and is dropped. The captured buffer also keeps the cache entry alive for the levels
        // lookup below.
        if (!self || self->m_pngBuffer != buffer) return;
        self->m_image = image;
        self->m_imageLevels = PreviewImageCache::shared().levels(buffer);
        // The painter draws a scaled page without checking which image it came from, so the old
        // one must go in the same step that replaces m_image.
        self->m_pageScaler->reset(self->m_imageLevels);
        self->m_imageSize = size;
        self->m_worldSize = size;
        self->m_worldCentre = QPointF(size.width() / 2, size.height() / 2);
        self->updateOverlay();
        self->requestFit();
        self->m_canvas->update();
    });
}

void PreviewPanel::_updateWorldFromDxf() {
    // With a PNG, the world size comes from the decoded image instead. The view is not changed
    // here; setPreviewLoad requests the fit right after.
    if (!m_load || m_load->png || !m_load->data || m_load->data->bounds.size() < 4) return;
    const QList<double>& b = m_load->data->bounds;
    const QSizeF size(std::max(std::abs(b[2] - b[0]), 1.0), std::max(std::abs(b[3] - b[1]), 1.0));
    if (std::abs(size.width() - m_worldSize.width()) > 0.01 || std::abs(size.height() - m_worldSize.height()) > 0.01) {
        m_worldSize = size;
        m_worldCentre = QPointF((b[0] + b[2]) / 2, (b[1] + b[3]) / 2);
        m_canvas->update();
    }
}

// ---- drawing area ----

bool PreviewPanel::showsDrawing() const { return m_load && (m_load->data || !m_image.isNull()); }

void PreviewPanel::paintArea(QPainter& p) {
    // Done before anything is drawn, so a frame that comes ahead of the timer already uses the
    // fitted view.
    applyPendingFit();
    if (!showsDrawing()) {
        // Nothing drawn: the area takes the theme's colours.
        const QRect box = m_canvas->rect().adjusted(16, 16, -16, -16);
        // A failure text takes precedence over the general hint, but appears only when there is
        // neither a drawing nor a decoded image to show.
        if (m_load && !m_load->failure.isEmpty()) {
            p.setPen(theme::errorColor(palette()));
            p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, m_load->failure);
        } else {
            p.setPen(palette().color(QPalette::PlaceholderText));
            p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(PreviewCanvas::kEmptyText));
        }
        return;
    }
    PreviewPainter painter;
    painter.load = m_load.get();
    painter.scene = m_scene.get();
    // Null while a PNG is still decoding, which makes the painter fall back to the drawing if the
    // load has one.
    painter.image = m_image.isNull() ? nullptr : &m_image;
    painter.imageLevels = m_imageLevels.get();
    // The scale is in device pixels: a view scale of 0.25 on a display with ratio 2 asks for 0.5,
    // so a page 4000 pixels wide is scaled to 2000. The first request gives null, and that frame
    // draws from a halved copy.
    if (!m_image.isNull())
        painter.scaledImage = m_pageScaler->scaledFor(std::abs(m_view.m11()) * m_canvas->devicePixelRatioF());
    painter.highlight = &m_highlight;
    painter.view = m_view;
    painter.flipC = _dxfFlipC();
    // Other scenes are painted straight from their paths. When the raster answers false, the
    // painter does the same.
    if (m_scene && PreviewSceneRaster::wanted(*m_scene))
        painter.sceneRaster = [this](QPainter& p) {
            return m_raster->paint(p, m_view, m_canvas->size(), m_canvas->devicePixelRatioF());
        };
    painter.paint(p, QRectF(m_canvas->rect()));
}

void PreviewPanel::primaryPressed(QPointF pos) {
    // The time comes from m_clock, and a press that m_clicks answers with true brings back the
    // fitted view.
    if (m_clicks.press(m_clock(), pos)) _fitBounds();
}

// ---- full-window view ----

void PreviewPanel::_openFullscreen() {
    const bool hasData = m_load && m_load->data;
    const bool hasImage = m_load && m_load->png;
    if (!hasData && !hasImage) {
        qDebug().noquote() << QStringLiteral("[全屏] 无预览内容，跳过");
        return;
    }
    // One page at a time; the pointer is cleared in onFullscreenClosed, after which another can be
    // opened.
    if (m_fullscreenPage) return;
    qDebug().noquote() << QStringLiteral("[全屏] 打开全屏 dxf=%1 png=%2")
                              .arg(hasData ? QStringLiteral("true") : QStringLiteral("false"),
                                   hasImage ? QStringLiteral("true") : QStringLiteral("false"));
    m_inFullscreen = true;
    updateToolbar();
    QPointer<PreviewPanel> self(this);
    // The load and highlight are handed over once, as they are at this moment; setPreviewLoad and
    // setHighlight on this panel do not pass later changes on.
    m_fullscreenPage = new FullscreenPreviewPage(
        window(), m_load, m_highlight,
        [self] {
            if (self) self->_exitFullscreenPage();
        },
        [self] {
            if (self) self->onFullscreenClosed();
        });
}

void PreviewPanel::_exitFullscreenPage() {
    // Only asks the page to close. The flag and the pointer are reset in onFullscreenClosed, which
    // the page's second callback runs.
    if (m_fullscreenPage) m_fullscreenPage->close();
    update();
}

void PreviewPanel::onFullscreenClosed() {
    // Cleared before updateToolbar, which reads it to bring back the full-screen button.
    m_inFullscreen = false;
    m_fullscreenPage = nullptr;
    updateToolbar();
    m_canvas->update();
    qDebug().noquote() << QStringLiteral("[全屏] 退出全屏");
}

}  // namespace kovela
