#pragma once
#include <QFont>

namespace kovela {

// Text sizes of the window are given in logical pixels (13, 12.5, 11.5 …), not
// in points: a point size would grow with the screen's resolution and cut texts
// that were measured for their columns.
QFont pixelFont(const QFont& base, double pixels);

}  // namespace kovela
