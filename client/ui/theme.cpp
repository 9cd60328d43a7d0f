/*
 * Builds the light and dark QPalette of the client from fixed colour tables and answers questions
 * that depend on them. palette() picks a Scheme and spreads its colours over the palette roles;
 * blend() mixes two finished palettes role by role. No theme flag is stored here: errorColor()
 * works out light or dark from the palette it is handed, through isDark().
 */
#include "theme.h"

#include "constants.h"
#include "services/desktop.h"

namespace kovela::theme {

namespace {

// scheme() fills this by position, so moving a field here means moving its colour in both return
// lists.
struct Scheme {
    QColor window, base, alternate, text, muted, button, highlight, highlightedText, border;
};

Scheme scheme(bool dark) {
    const QColor seed(dark ? kSeedDark : kSeedLight);
    if (dark)
        return {QColor(0x12, 0x14, 0x18), QColor(0x1A, 0x1D, 0x22), QColor(0x20, 0x24, 0x2A), QColor(0xE3, 0xE3, 0xE6),
                QColor(0x9A, 0xA0, 0xA8), QColor(0x26, 0x2A, 0x31), seed, QColor(0x0B, 0x1A, 0x2A), QColor(0x3A, 0x3F, 0x47)};
    return {QColor(0xF7, 0xF9, 0xFC), QColor(0xFF, 0xFF, 0xFF), QColor(0xF1, 0xF4, 0xF9), QColor(0x1C, 0x1B, 0x1F),
            QColor(0x6B, 0x71, 0x7A), QColor(0xEC, 0xF0, 0xF6), seed, QColor(0xFF, 0xFF, 0xFF), QColor(0xD5, 0xDB, 0xE3)};
}

// Linear per channel: reds of 0.2 and 0.6 at t = 0.25 give 0.2 + 0.4 * 0.25 = 0.3. The result is
// opaque whatever the alpha of a and b.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), 1.0f);
}

}  // namespace

QPalette palette(bool dark) {
    const Scheme s = scheme(dark);
    QPalette p;
    p.setColor(QPalette::Window, s.window);
    p.setColor(QPalette::WindowText, s.text);
    p.setColor(QPalette::Base, s.base);
    p.setColor(QPalette::AlternateBase, s.alternate);
    p.setColor(QPalette::Text, s.text);
    p.setColor(QPalette::PlaceholderText, s.muted);
    p.setColor(QPalette::Button, s.button);
    p.setColor(QPalette::ButtonText, s.text);
    p.setColor(QPalette::Highlight, s.highlight);
    p.setColor(QPalette::HighlightedText, s.highlightedText);
    p.setColor(QPalette::ToolTipBase, s.base);
    p.setColor(QPalette::ToolTipText, s.text);
    p.setColor(QPalette::Link, s.highlight);
    p.setColor(QPalette::Mid, s.border);
    // The calls above name no group and so set all of them; these must come later, or the muted
    // text of disabled widgets would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, s.muted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, s.muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, s.muted);
    return p;
}

QPalette blend(const QPalette& from, const QPalette& to, double t) {
    QPalette p = to;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            p.setColor(group, role, mix(from.color(group, role), to.color(group, role), t));
        }
    return p;
}

// In a blend from light to dark the window lightness falls from about 0.98 to 0.08, so the answer,
// and errorColor() with it, flips a little past halfway.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

QColor errorColor(const QPalette& palette) {
    return isDark(palette) ? QColor(0xF2, 0xB8, 0xB5) : QColor(0xB3, 0x26, 0x1E);
}

QFont uiFont() {
    QFont f(desktop::uiFontFamily());
    f.setFamilies({desktop::uiFontFamily(), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"),
                   QStringLiteral("sans-serif")});
    f.setPointSize(10);
    return f;
}

}  // namespace kovela::theme
