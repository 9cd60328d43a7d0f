#pragma once
// The preview toolbar's small line icons, drawn rather than shipped.
#include <QIcon>

namespace kovela {

enum class PreviewIcon { Eye, ZoomIn, ZoomOut, Reset, Fullscreen, ExitFullscreen };

QIcon previewIcon(PreviewIcon kind, const QColor& color);

}  // namespace kovela
