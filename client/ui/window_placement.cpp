#include "window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "services/config_manager.h"

namespace kovela {

namespace {
const char* const kGeometryKey = "windowGeometry";
const char* const kMaximizedKey = "windowMaximized";

// The normal frame corner and client size of a window that is maximised or
// full screen: the toolkit keeps the client area it had before; the frame
// corner lies as far above and left of it as the frame reaches now. Nothing
// when the window never had a normal geometry (it was maximised from the start).
std::optional<QRect> normalFrameRect(const QWidget* window) {
    const QRect normal = window->normalGeometry();
    if (!normal.isValid() || normal.isEmpty()) return std::nullopt;
    const QPoint frameOffset = window->geometry().topLeft() - window->pos();
    return QRect(normal.topLeft() - frameOffset, normal.size());
}
}  // namespace

WindowPlacement WindowPlacement::compute(const QRect& available, const std::optional<QRect>& saved) {
    WindowPlacement out;
    const QSize room(std::max(1, available.width() - kFrameAllowance.width()),
                     std::max(1, available.height() - kFrameAllowance.height()));
    out.minimum = kMinimum.boundedTo(room);
    QSize size = saved ? saved->size() : kPreferred;
    size = size.boundedTo(room).expandedTo(out.minimum);
    // The position is the frame's top-left corner; the frame adds the allowance.
    // The last position only when the whole window still fits there (a screen
    // that changed or shrank since gets the window centred).
    const QSize outer = size + kFrameAllowance;
    if (saved && available.contains(QRect(saved->topLeft(), outer))) {
        out.rect = QRect(saved->topLeft(), size);
        return out;
    }
    const QPoint centre = available.center();
    out.rect = QRect(QPoint(std::max(available.left(), centre.x() - outer.width() / 2),
                            std::max(available.top(), centre.y() - outer.height() / 2)),
                     size);
    return out;
}

QString WindowPlacement::toText(const QRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

std::optional<QRect> WindowPlacement::fromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

void placeMainWindow(QWidget* window) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    std::optional<QRect> saved;
    bool maximized = false;
    if (auto prefs = ConfigManager::instance().preferences()) {
        saved = WindowPlacement::fromText(prefs->value(QString::fromLatin1(kGeometryKey)).toString());
        maximized = prefs->value(QString::fromLatin1(kMaximizedKey)).toBool();
    }
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), WindowPlacement::kPreferred);
    const WindowPlacement p = WindowPlacement::compute(available, saved);
    window->setMinimumSize(p.minimum);
    window->resize(p.rect.size());
    window->move(p.rect.topLeft());
    // After the normal geometry: un-maximising comes back to it.
    if (maximized) window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void rememberWindowGeometry(const QWidget* window) {
    auto prefs = ConfigManager::instance().preferences();
    if (!prefs) return;
    const bool stretched = window->isMaximized() || window->isFullScreen();
    const std::optional<QRect> client = stretched ? normalFrameRect(window) : QRect(window->pos(), window->size());
    // Without a normal geometry the last stored one stays the one to come back to.
    if (client) prefs->setValue(QString::fromLatin1(kGeometryKey), WindowPlacement::toText(*client));
    // Full screen is left at the next start; a maximised window opens maximised.
    prefs->setValue(QString::fromLatin1(kMaximizedKey), window->isMaximized());
    prefs->sync();
}

}  // namespace kovela
