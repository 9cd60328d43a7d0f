#pragma once
#include <QStyledItemDelegate>

namespace kovela {

// Draws one line of the result table cell by cell, with the widths and colours
// the model gives; BOM lines are indented under their record.
class ResultRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text of record and BOM lines; a cell keeps this much padding on each side.
    static QFont bodyFont(const QFont& base);
    static constexpr int kCellPad = 6;
};

}  // namespace kovela
