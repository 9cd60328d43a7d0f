/*
 * Paints one line of text and cuts it afresh from m_text whenever it is drawn, so no shortened
 * copy has to follow a resize.
 */
#include "elided_label.h"

#include <QPainter>

namespace kovela {

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
    // With Ignored the layout disregards the width in sizeHint(), so long text can't push its
    // neighbours aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(m_text, Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace kovela
