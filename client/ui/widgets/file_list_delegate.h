#pragma once
#include <QStyledItemDelegate>

namespace kovela {

// One file entry: tick box, name, path cut with an ellipsis, status chip, divider.
class FileListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kRowHeight = 48;
};

}  // namespace kovela
