#pragma once
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;

namespace kovela {

// Where the main window opens: the size it had last time (or the preferred
// size), never larger than the screen's free area less room for the window
// manager's frame, never below the minimum unless the screen itself is smaller,
// and wholly on that area.
struct WindowPlacement {
    static constexpr QSize kPreferred{1200, 780};
    static constexpr QSize kMinimum{960, 680};
    // Room the window manager's title bar and borders take around the client area.
    static constexpr QSize kFrameAllowance{16, 48};

    QRect rect;     // top-left: the frame's corner; size: the client area
    QSize minimum;  // the minimum size to set

    // `saved` is the last run's frame corner and client size; centred on `available` when absent
    // or no longer on it.
    static WindowPlacement compute(const QRect& available, const std::optional<QRect>& saved);

    // The stored form, "x,y,width,height", and back; nothing for any other text.
    static QString toText(const QRect& r);
    static std::optional<QRect> fromText(const QString& text);
};

// Applies the placement for the screen under the pointer and the stored
// geometry, and maximises the window when it was maximised at its last close.
void placeMainWindow(QWidget* window);
// Stores the window's normal client area (also while it is maximised or full
// screen: the size to come back to) and whether it is maximised, for the next run.
void rememberWindowGeometry(const QWidget* window);

}  // namespace kovela
