#pragma once
#include <QIcon>
#include <QString>
#include <QStyle>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace kovela {

// One menu entry: a small leading icon and the label. A disabled entry is shown
// greyed and does nothing.
QAction* _mi(QMenu* menu, const QString& label, const QIcon& icon, std::function<void()> action, bool enabled = true);

// A style icon for menu entries.
QIcon menuIcon(QStyle::StandardPixmap which);

// Menu bar labels are 13-pixel text; the entries of its menus 12.5-pixel text.
void applyMenuFonts(QMenuBar* bar);
void applyMenuEntryFont(QMenu* menu);

// Icons in menus are 15 pixels.
inline constexpr int kMenuIconSize = 15;

}  // namespace kovela
