/*
 * Paints one line of the result table from what the model supplies: the line kind, the cell texts,
 * their widths and tones. Fills go down first, then the tint of a failed record or a BOM header,
 * then the texts and last the rule at the bottom edge, because later strokes cover earlier ones.
 * The size hint reads its width from the same model, so the scroll range and the painted cells
 * agree.
 */
#include "result_row_delegate.h"

#include <QPainter>

#include "result_table_model.h"
#include "ui/pixel_font.h"
#include "ui/theme.h"

namespace kovela {

namespace {
constexpr qreal kBodyPixels = 11.5;
constexpr qreal kHeaderPixels = 11;
}  // namespace

QFont ResultRowDelegate::bodyFont(const QFont& base) { return pixelFont(base, kBodyPixels); }

// The width is that of the widest table, not of this line, so short toggle lines and long record
// lines share one scroll range.
QSize ResultRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return {index.data(ResultTableModel::ContentWidthRole).toInt(), ResultTableModel::kLineHeight};
}

void ResultRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ResultTableModel*>(index.model());
    // The cast fails for a proxy model and the row stays blank; kind(), recordAt() and cells()
    // need rows of the table model itself.
    if (!model) return;
    const int row = index.row();
    const auto kind = model->kind(row);
    const QPalette& pal = option.palette;
    QRect r = option.rect;
    p->save();
    if (kind == ResultTableModel::RecordLine && (option.state & QStyle::State_Selected))
        p->fillRect(r, pal.color(QPalette::AlternateBase));
    else if (kind == ResultTableModel::RecordLine && (option.state & QStyle::State_MouseOver))
        p->fillRect(r, pal.color(QPalette::AlternateBase).lighter(102));

    // A failed record is marked across the row, so it stands out even while the
    // status and reason columns are scrolled out of sight.
    const bool failed = kind == ResultTableModel::RecordLine && model->recordAt(row).status == QLatin1String("failed");
    if (failed) {
        // At 10% opacity the selection or hover fill painted before still shows through.
        QColor tint = theme::errorColor(pal);
        tint.setAlphaF(0.10f);
        p->fillRect(r, tint);
        p->fillRect(QRect(r.left(), r.top(), 3, r.height()), theme::errorColor(pal));
    }

    int x = r.left();
    if (kind == ResultTableModel::BomHeaderLine || kind == ResultTableModel::BomLine) x += ResultTableModel::kBomIndent;
    const QList<ResultCell> cells = model->cells(row);
    if (kind == ResultTableModel::BomHeaderLine) {
        int width = 0;
        for (const ResultCell& c : cells) width += c.width;
        QColor tint = pal.color(QPalette::Highlight);
        tint.setAlphaF(0.06f);
        p->fillRect(QRect(x, r.top(), width, r.height()), tint);
    }
    QFont body = pixelFont(option.font, kind == ResultTableModel::BomHeaderLine ? kHeaderPixels : kBodyPixels);
    QFont bold = body;
    bold.setBold(true);
    const QFontMetrics bodyMetrics(body), boldMetrics(bold);
    for (const ResultCell& c : cells) {
        // Padding comes off both sides: a cell 130 wide leaves 118 pixels for its text, while x
        // still advances by the full 130.
        const QRect cellRect(x + kCellPad, r.top(), c.width - 2 * kCellPad, r.height());
        if (option.widget && cellRect.left() > option.widget->width()) break;  // clipped anyway
        p->setFont(c.bold ? bold : body);
        p->setPen(c.resolve(pal));
        const QFontMetrics& fm = c.bold ? boldMetrics : bodyMetrics;
        p->drawText(cellRect, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(c.text, Qt::ElideRight, cellRect.width()));
        x += c.width;
    }
    if (kind != ResultTableModel::ToggleLine) {
        p->setPen(pal.color(QPalette::Mid));
        const int left = kind == ResultTableModel::RecordLine ? r.left() : r.left() + ResultTableModel::kBomIndent;
        p->drawLine(left, r.bottom(), std::max(x, r.right()), r.bottom());
    }
    p->restore();
}

}  // namespace kovela
