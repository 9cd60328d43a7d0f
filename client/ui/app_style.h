#pragma once
#include <QProxyStyle>

namespace kovela {

// The widget style of the client: Fusion, with check box and radio button
// outlines that stay visible on the dark theme (Fusion derives them from the
// window colour, which on a dark window leaves them nearly black on black), and
// 15-pixel icons in menus.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // Obscured fields show "•" per character (the base style would draw "●").
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Makes AppStyle the application's style unless it already is. Called before
// the first window and before the theme's palette is set (a style installed
// later resets the application palette under X11).
void installAppStyle();

}  // namespace kovela
