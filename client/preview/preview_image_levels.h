#pragma once
// A page image with copies of it halved again and again, each pixel the mean
// of four pixels of the level above. A page rendered for print is several
// times larger than the pane; drawn straight down at that ratio, a filter that
// samples a few neighbours drops most pixels, so hairlines break into dots and
// small text falls apart. Drawing from the level nearest the screen size
// leaves the filter less than a halving to do. Built off the GUI thread.
#include <QImage>
#include <QList>
#include <QTransform>

namespace kovela {

class PreviewImageLevels {
public:
    PreviewImageLevels() = default;
    // Halves down to the first level no side of which exceeds `smallest` pixels.
    static PreviewImageLevels build(const QImage& full, int smallest = 64);

    const QImage& full() const { return m_full; }
    int count() const { return int(m_levels.size()); }  // the full image counts
    const QImage& level(int i) const { return m_levels[i]; }

    // The level to draw when one full-image pixel covers `devicePixels`
    // device pixels: the smallest one still at least as large as the screen.
    int levelFor(double devicePixels) const;
    // Maps the pixels of level `i` onto the full image's pixels.
    QTransform toFull(int i) const;

private:
    QImage m_full;
    QList<QImage> m_levels;  // [0] is the full image
};

}  // namespace kovela
