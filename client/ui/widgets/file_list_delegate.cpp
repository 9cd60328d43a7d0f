#include "file_list_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <algorithm>

#include "file_list_model.h"
#include "ui/theme.h"

namespace kovela {

namespace {
constexpr int kPad = 8;
constexpr int kCheckSize = 16;
constexpr int kChipPadX = 6;
constexpr int kChipHeight = 18;
constexpr double kChipTint = 0.12;
}  // namespace

QSize FileListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // No width of its own: the list stretches rows to its viewport, so a row never
    // outgrows a narrower list (or one that just gained a scroll bar) and the chip
    // at its end stays in view.
    return {1, kRowHeight};
}

void FileListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect r = option.rect;
    const QPalette& pal = option.palette;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    p->save();
    if (option.state & QStyle::State_MouseOver) p->fillRect(r, pal.color(QPalette::AlternateBase));

    // Tick box.
    QStyleOptionButton check;
    check.rect = QRect(r.left() + kPad, r.center().y() - kCheckSize / 2, kCheckSize, kCheckSize);
    check.state = QStyle::State_Enabled | (index.data(FileListModel::SelectedRole).toBool() ? QStyle::State_On : QStyle::State_Off);
    check.palette = pal;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, p, widget);

    // Status chip at the end: label in its colour, small and bold, on a 12 % tint.
    const QString status = index.data(FileListModel::StatusRole).toString();
    const QColor chipColor = FileListModel::statusColor(status, theme::errorColor(pal));
    QFont chipFont = option.font;
    chipFont.setPointSizeF(10);
    chipFont.setBold(true);
    const QString chipText = FileListModel::statusLabel(status);
    const QFontMetrics chipMetrics(chipFont);
    const int chipWidth = chipMetrics.horizontalAdvance(chipText) + 2 * kChipPadX;
    const QRect chip(r.right() - kPad - chipWidth, r.center().y() - kChipHeight / 2, chipWidth, kChipHeight);
    QColor tint = chipColor;
    tint.setAlphaF(float(kChipTint));
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(chip, 6, 6);
    p->fillPath(rounded, tint);
    p->setFont(chipFont);
    p->setPen(chipColor);
    p->drawText(chip, Qt::AlignCenter, chipText);

    // Name and path between the box and the chip.
    const int textLeft = check.rect.right() + kPad;
    const int textWidth = std::max(0, chip.left() - kPad - textLeft);
    const int half = r.height() / 2;
    QFont nameFont = option.font;
    nameFont.setWeight(QFont::Medium);
    p->setFont(nameFont);
    p->setPen(pal.color(QPalette::Text));
    const QFontMetrics nameMetrics(nameFont);
    p->drawText(QRect(textLeft, r.top() + 4, textWidth, half - 4), Qt::AlignLeft | Qt::AlignBottom,
                nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    QFont pathFont = option.font;
    pathFont.setPointSizeF(std::max(7.0, option.font.pointSizeF() - 1));
    p->setFont(pathFont);
    p->setPen(pal.color(QPalette::PlaceholderText));
    const QFontMetrics pathMetrics(pathFont);
    p->drawText(QRect(textLeft, r.top() + half, textWidth, half - 4), Qt::AlignLeft | Qt::AlignTop,
                pathMetrics.elidedText(index.data(FileListModel::PathRole).toString(), Qt::ElideRight, textWidth));

    // Thin divider.
    p->setPen(pal.color(QPalette::Mid));
    p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p->restore();
}

}  // namespace kovela
