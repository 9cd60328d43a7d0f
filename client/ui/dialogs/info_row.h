#pragma once
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include "constants.h"

namespace kovela {

// A label/value row of information dialogs: the label and "：" in a fixed
// 70-pixel grey column, the value beside it a little larger.
inline QWidget* infoRow(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    auto* l = new QLabel(label + QStringLiteral("："), row);
    l->setFixedWidth(70);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(kColorPending)));
    auto* v = new QLabel(value, row);
    v->setObjectName(QStringLiteral("infoValue"));
    v->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(l);
    h->addWidget(v, 1);
    return row;
}

}  // namespace kovela
