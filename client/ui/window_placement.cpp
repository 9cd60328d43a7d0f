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
}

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
    if (auto prefs = ConfigManager::instance().preferences())
        saved = WindowPlacement::fromText(prefs->value(QString::fromLatin1(kGeometryKey)).toString());
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), WindowPlacement::kPreferred);
    const WindowPlacement p = WindowPlacement::compute(available, saved);
    window->setMinimumSize(p.minimum);
    window->resize(p.rect.size());
    window->move(p.rect.topLeft());
}

void rememberWindowGeometry(const QWidget* window) {
    if (window->isMaximized() || window->isFullScreen()) return;  // the normal size is the one to come back to
    const QRect client(window->pos(), window->size());
    if (auto prefs = ConfigManager::instance().preferences()) {
        prefs->setValue(QString::fromLatin1(kGeometryKey), WindowPlacement::toText(client));
        prefs->sync();
    }
}

}  // namespace kovela
