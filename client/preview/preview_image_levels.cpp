#include "preview_image_levels.h"

#include <cmath>

namespace kovela {

namespace {

// Each pixel the mean of the 2 × 2 block above it (a last odd row or column
// is averaged with itself), premultiplied so transparent pixels add no colour.
QImage halve(const QImage& src) {
    const int w = std::max(1, (src.width() + 1) / 2), h = std::max(1, (src.height() + 1) / 2);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const auto* r0 = reinterpret_cast<const QRgb*>(src.constScanLine(std::min(2 * y, src.height() - 1)));
        const auto* r1 = reinterpret_cast<const QRgb*>(src.constScanLine(std::min(2 * y + 1, src.height() - 1)));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, src.width() - 1), x1 = std::min(2 * x + 1, src.width() - 1);
            const QRgb a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
            auto mean = [&](int shift) {
                return ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF) + 2) >> 2)
                       << shift;
            };
            o[x] = mean(24) | mean(16) | mean(8) | mean(0);
        }
    }
    return out;
}

}  // namespace

PreviewImageLevels PreviewImageLevels::build(const QImage& full, int smallest) {
    PreviewImageLevels out;
    out.m_full = full;
    if (full.isNull()) return out;
    out.m_levels.append(full);
    QImage current = full.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    while (current.width() > smallest || current.height() > smallest) {
        if (current.width() == 1 && current.height() == 1) break;
        current = halve(current);
        out.m_levels.append(current);
    }
    return out;
}

int PreviewImageLevels::levelFor(double devicePixels) const {
    if (m_levels.isEmpty() || !(devicePixels > 0)) return 0;
    int i = 0;
    // Level i + 1 is still no smaller than the screen while its pixels cover at most one device pixel.
    while (i + 1 < m_levels.size() &&
           devicePixels * double(m_full.width()) / m_levels[i + 1].width() <= 1.0 + 1e-9)
        ++i;
    return i;
}

QTransform PreviewImageLevels::toFull(int i) const {
    const QImage& l = m_levels[i];
    return QTransform::fromScale(double(m_full.width()) / l.width(), double(m_full.height()) / l.height());
}

}  // namespace kovela
