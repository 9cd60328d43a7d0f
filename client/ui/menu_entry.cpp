/*
 * Builds menu entries from an icon and a callback, and gives menu text fixed pixel sizes.
 * applyMenuFonts reaches only the menus already in the bar, so it has to run after they are added.
 */
#include "menu_entry.h"

#include "pixel_font.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace kovela {

namespace {
constexpr double kBarPixels = 13.0;
constexpr double kEntryPixels = 12.5;

}  // namespace

QAction* _mi(QMenu* menu, const QString& label, const QIcon& icon, std::function<void()> action, bool enabled) {
    QAction* entry = menu->addAction(icon, label);
    entry->setEnabled(enabled);
    // An empty function would throw when called, so it stays unconnected. With the menu as
    // context, the connection ends when the menu is destroyed.
    if (action) QObject::connect(entry, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return entry;
}

QIcon menuIcon(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

void applyMenuEntryFont(QMenu* menu) { menu->setFont(pixelFont(menu->font(), kEntryPixels)); }

void applyMenuFonts(QMenuBar* bar) {
    bar->setFont(pixelFont(bar->font(), kBarPixels));
    for (QAction* a : bar->actions())
        if (QMenu* m = a->menu()) applyMenuEntryFont(m);
}

}  // namespace kovela
