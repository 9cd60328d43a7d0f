#include "preview_page_scaler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <cmath>

namespace kovela {

namespace {

bool sameScale(double a, double b) { return a > 0 && b > 0 && std::abs(a / b - 1) < 1e-6; }

}  // namespace

PreviewPageScaler::PreviewPageScaler(std::function<void()> onReady, QObject* parent)
    : QObject(parent), m_onReady(std::move(onReady)) {}

void PreviewPageScaler::reset(std::shared_ptr<const PreviewImageLevels> levels) {
    m_levels = std::move(levels);
    m_image = QImage();
    m_imageScale = m_pendingScale = 0;
    m_busy = false;
    ++m_generation;  // a scaling still running belongs to the old page
}

const QImage* PreviewPageScaler::scaledFor(double devicePixels) {
    if (!m_levels || m_levels->count() == 0 || !(devicePixels > 0) || devicePixels >= 1) return nullptr;
    if (sameScale(m_imageScale, devicePixels)) return &m_image;
    if (m_busy && sameScale(m_pendingScale, devicePixels)) return nullptr;
    if (m_busy) {
        // The view moved on while scaling: the newest scale wins when the running one ends.
        m_pendingScale = devicePixels;
        return nullptr;
    }
    m_busy = true;
    m_pendingScale = devicePixels;
    const int generation = m_generation;
    QPointer<PreviewPageScaler> self(this);
    QThreadPool::globalInstance()->start([self, levels = m_levels, devicePixels, generation] {
        const QImage& full = levels->full();
        const QSize target(std::max(1, int(std::lround(full.width() * devicePixels))),
                           std::max(1, int(std::lround(full.height() * devicePixels))));
        // From the smallest halved copy still larger than the target: same
        // averages, a fraction of the work.
        const QImage& source = levels->level(levels->levelFor(devicePixels));
        QImage scaled = source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, scaled = std::move(scaled), devicePixels, generation] {
                if (!self || generation != self->m_generation) return;
                self->m_busy = false;
                self->m_image = scaled;
                self->m_imageScale = devicePixels;
                if (self->m_onReady) self->m_onReady();
            },
            Qt::QueuedConnection);
    });
    return nullptr;
}

}  // namespace kovela
