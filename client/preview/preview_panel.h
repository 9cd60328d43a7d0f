#pragma once
// The preview pane: a toolbar (zoom, reset, full-window view, hint) over a
// drawing area that shows the current PreviewLoad — a drawing's geometry or a
// PDF page image — with the selected result's rectangle marked, and hosts the
// RegionSelectOverlay while a region pick is active.
#include <QFrame>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>

#include "models/preview_data.h"
#include "preview_icons.h"
#include "preview_view.h"

class QAbstractButton;
class QLabel;
class QToolButton;
class QPushButton;

namespace kovela {

class PreviewCanvas;
class PreviewScene;
class RegionSelectOverlay;
class FullscreenPreviewPage;
class PreviewSceneRaster;
class PreviewImageLevels;
class PreviewPageScaler;

class PreviewPanel : public QFrame {
public:
    explicit PreviewPanel(QWidget* parent = nullptr);
    ~PreviewPanel() override;

    // A load of a new identity reloads the image or the geometry and fits after
    // the next frame.
    void setPreviewLoad(std::shared_ptr<const PreviewLoad> load);
    // Repaints only: zoom and pan stay.
    void setHighlight(std::optional<QList<double>> rect);
    // Shows the RegionSelectOverlay (a fresh one each time it turns on) while
    // on and a region callback is set.
    void setSelecting(bool on);
    void setOnRegionSelected(std::function<void(QList<double>)> cb);
    void setHint(const QString& hint);
    // A load is under way: after a moment a small spinner says so in the toolbar.
    void setBusy(bool busy);
    bool busyShown() const;
    static constexpr int kBusyDelayMs = 250;
    void setAllowFullscreen(bool allow);
    // Makes this the full-window panel: the exit button replaces the hint.
    void setFullscreenMode(std::function<void()> onExit);

    std::shared_ptr<const PreviewLoad> previewLoad() const { return m_load; }
    const std::optional<QList<double>>& highlight() const { return m_highlight; }
    bool isSelecting() const { return m_selecting; }
    bool isInFullscreenView() const { return m_inFullscreen; }

    // Seams used by tests and by the main window.
    QTransform viewTransform() const { return m_view; }
    void _fitBounds();
    void _zoom(double factor, std::optional<QPointF> anchor = {});
    void _panBy(double dx, double dy);
    std::optional<double> _dxfFlipC() const;
    QWidget* drawingArea() const;
    RegionSelectOverlay* overlay() const;
    void _openFullscreen();
    void _exitFullscreenPage();
    FullscreenPreviewPage* fullscreenPage() const;
    // The page image on screen (null when none) and its size.
    const QImage& currentImage() const { return m_image; }
    std::optional<QSizeF> imageSize() const { return m_imageSize; }
    QPointF worldCentre() const { return m_worldCentre; }
    QSizeF worldSize() const { return m_worldSize; }
    // A drawing or page image is on screen (drawn on white); otherwise the
    // area shows the empty-pane text or why the last file failed.
    bool showsDrawing() const;
    // A large drawing's raster is being rendered for the current view.
    bool isRenderingInBackground() const;
    // The drawing on screen is a large drawing's coarse first frame; the full
    // picture replaces it when its background render arrives.
    bool showsCoarseFrame() const;
    // The page image is being scaled to the size shown.
    bool isScalingPage() const;
    // Microseconds of a monotonic clock, read at each primary press.
    void setClock(std::function<qint64()> micros) { m_clock = std::move(micros); }

protected:
    void paintEvent(QPaintEvent* e) override;
    // The toolbar's drawn icons take the text colour of a new palette (theme switched).
    void changeEvent(QEvent* e) override;

private:
    friend class PreviewCanvas;

    void recolorIcons();
    void buildToolbar();
    void updateToolbar();
    void setView(const QTransform& view);
    void requestFit();
    void applyPendingFit();
    void _loadPng();
    void _updateWorldFromDxf();
    void updateOverlay();
    void onFullscreenClosed();

    // Drawing-area events, forwarded by the canvas.
    void paintArea(QPainter& p);
    void areaResized();
    void primaryPressed(QPointF pos);

    PreviewCanvas* m_canvas = nullptr;
    QToolButton* m_fullscreenButton = nullptr;
    QLabel* m_hintLabel = nullptr;
    QPushButton* m_exitButton = nullptr;
    QLabel* m_eye = nullptr;
    QList<QPair<QAbstractButton*, PreviewIcon>> m_iconButtons;  // recoloured with the palette

    std::shared_ptr<const PreviewLoad> m_load;
    std::shared_ptr<const PreviewScene> m_scene;
    PreviewSceneRaster* m_raster = nullptr;  // large scenes are drawn through it
    std::shared_ptr<const QByteArray> m_pngBuffer;  // buffer of the last image request
    QImage m_image;
    std::shared_ptr<const PreviewImageLevels> m_imageLevels;  // m_image halved, for drawing it small
    PreviewPageScaler* m_pageScaler = nullptr;  // m_image averaged down to the size shown
    std::optional<QSizeF> m_imageSize;
    std::optional<QList<double>> m_highlight;

    QTransform m_view;
    QPointF m_worldCentre{0, 0};
    QSizeF m_worldSize{100, 100};
    bool m_fitPending = true;
    // The view is a fit that no zoom or pan has changed since: a resized area
    // fits it again, so the drawing stays whole on screen.
    bool m_viewIsFit = true;

    bool m_selecting = false;
    std::function<void(QList<double>)> m_onRegionSelected;
    QPointer<RegionSelectOverlay> m_overlay;

    QString m_hint;
    bool m_allowFullscreen = false;
    bool m_isFullscreen = false;
    std::function<void()> m_onExitFullscreen;
    bool m_inFullscreen = false;
    QPointer<FullscreenPreviewPage> m_fullscreenPage;

    DoubleClickTracker m_clicks;
    std::function<qint64()> m_clock;
    QWidget* m_busy = nullptr;
    QTimer m_busyDelay;
};

}  // namespace kovela
