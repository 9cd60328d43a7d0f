#pragma once
#include <QColor>
#include <QFont>
#include <QPalette>

namespace kovela::theme {

// Light and dark palettes derived from the two seed colours.
QPalette palette(bool dark);
// A palette between two others, t in 0..1 (theme change animation).
QPalette blend(const QPalette& from, const QPalette& to, double t);
// The theme's error colour for the palette in use.
QColor errorColor(const QPalette& palette);
bool isDark(const QPalette& palette);
QFont uiFont();

}  // namespace kovela::theme
