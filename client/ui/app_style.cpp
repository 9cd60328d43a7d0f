/*
 * Adjusts a few details of the Fusion style and leaves the rest to it. Each override handles its
 * own case and passes everything else to QProxyStyle; installAppStyle() puts the style in place
 * for the whole application.
 */
#include "app_style.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "menu_entry.h"
#include "theme.h"

namespace kovela {

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    // The base draws first, so fill and mark are kept and the new outline lies on top.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool box = element == PE_IndicatorCheckBox;
    const bool radio = element == PE_IndicatorRadioButton;
    if (!(box || radio) || !theme::isDark(option->palette)) return;
    // Redraw the outline in the muted text colour, which reads on the dark base.
    painter->save();
    const bool enabled = option->state & State_Enabled;
    painter->setPen(QPen(option->palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                               QPalette::PlaceholderText), 1));
    painter->setBrush(Qt::NoBrush);
    if (box) {
        // A one-pixel pen draws a QRect's right and bottom edges just outside it; one less each
        // way keeps the outline within the indicator.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    } else {
        painter->setRenderHint(QPainter::Antialiasing);
        // Half a pixel inward centres the antialiased line on whole pixels.
        painter->drawEllipse(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter->restore();
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    // The cast gives null for a null widget, which then gets the base value.
    if (metric == PM_SmallIconSize && qobject_cast<const QMenu*>(widget)) return kMenuIconSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
    if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void installAppStyle() {
    if (qobject_cast<AppStyle*>(QApplication::style())) return;
    // The application takes ownership of the style.
    QApplication::setStyle(new AppStyle);
}

}  // namespace kovela
