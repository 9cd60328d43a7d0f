#pragma once
// The page image scaled to exactly the size it is shown at, every screen pixel
// the average of the page pixels it covers, as a document viewer shows a page
// that is larger than the screen. Scaling a print-size page takes longer than
// a frame, so it runs on the thread pool; until it arrives (and while zooming)
// the frame draws from the nearest halved copy instead.
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

#include "preview_image_levels.h"

namespace kovela {

class PreviewPageScaler : public QObject {
public:
    // `onReady` runs on the GUI thread when a scaled page has arrived.
    explicit PreviewPageScaler(std::function<void()> onReady, QObject* parent = nullptr);

    void reset(std::shared_ptr<const PreviewImageLevels> levels);

    // The page scaled for `devicePixels` device pixels per page-image pixel,
    // or null; asks for it when it is not at hand. Only pages shown smaller
    // than their own size are scaled.
    const QImage* scaledFor(double devicePixels);

    bool isScaling() const { return m_busy; }

private:
    std::function<void()> m_onReady;
    std::shared_ptr<const PreviewImageLevels> m_levels;
    QImage m_image;
    double m_imageScale = 0;
    double m_pendingScale = 0;
    bool m_busy = false;
    int m_generation = 0;
};

}  // namespace kovela
