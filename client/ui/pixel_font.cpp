#include "pixel_font.h"

#include <QGuiApplication>
#include <QScreen>

namespace kovela {

// Fractional pixel sizes go through points at the screen's logical resolution.
QFont pixelFont(const QFont& base, double pixels) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont f = base;
    f.setPointSizeF(pixels * 72.0 / dpi);
    return f;
}

}  // namespace kovela
