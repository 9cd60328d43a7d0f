/*
 * Builds a fixed-height bar with an icon and a semi-bold title at the left, and lets callers
 * append widgets at the right.
 */
#include "title_bar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

#include "constants.h"

namespace kovela {

TitleBar::TitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(48);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(12, 0, 12, 0);
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/app.svg")).pixmap(24, 24));
    auto* title = new QLabel(kWindowTitle, this);
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    m_layout->addWidget(icon);
    m_layout->addWidget(title);
    // The stretch takes up the spare width, so what addRightButton appends later lands at the
    // right edge, in call order.
    m_layout->addStretch(1);
}

void TitleBar::addRightButton(QWidget* button) { m_layout->addWidget(button); }

}  // namespace kovela
