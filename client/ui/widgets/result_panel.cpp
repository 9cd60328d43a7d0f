/*
 * Shows the parsing records of MainState as a sortable, filterable table under a title bar with
 * search, validation and filter chips. refresh() feeds the state into the table model and picks
 * the table or a message. A chip click goes out through onFilterChanged and the panel follows
 * resultFilterChanged, while search and sorting are set on the model directly. A click on a record
 * is held back for the double-click interval, so that a double click can open the file instead.
 * Header and click handling share one content x coordinate: the widget x plus the horizontal
 * scroll offset.
 */
#include "result_panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "constants.h"
#include "result_row_delegate.h"
#include "result_table_model.h"
#include "ui/main_state.h"
#include "ui/theme.h"
#include "ui/pixel_font.h"

namespace kovela {

namespace {
constexpr int kTitleHeight = 32;
constexpr int kTableHeaderHeight = 26;
constexpr int kResultChipHeight = 22;
constexpr int kChipGap = 4;

QColor chipColor(const QString& key, const QPalette& pal) {
    if (key == QLatin1String("success")) return QColor(QLatin1String(kColorSuccess));
    if (key == QLatin1String("failed")) return theme::errorColor(pal);
    if (key == QLatin1String("lowconf")) return QColor(QLatin1String(kColorLowConfidence));
    if (key == QLatin1String("warning")) return QColor(QLatin1String(kColorWarning));
    return pal.color(QPalette::Highlight);
}

QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}
}  // namespace

// The column headers, moved sideways with the table body.
class ResultHeaderRow : public QWidget {
public:
    ResultHeaderRow(ResultTableModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
        setFixedHeight(kTableHeaderHeight);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("点击列标题排序"));
    }
    void setOffset(int x) { m_offset = x; update(); }
    // A click on a column header sorts by it: ascending, then descending, then engine order.
    std::function<void(int column)> onHeaderClicked;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = pixelFont(font(), 11);
        f.setBold(true);
        p.setFont(f);
        const QFontMetrics fm(f);
        p.setPen(palette().color(QPalette::PlaceholderText));
        // Starts left of the widget by the scrolled distance. With an offset of 120 and a first
        // column 100 wide, that column ends at -20 and is skipped, and the second starts there. x
        // and column advance past skipped columns too, or later headers would be misplaced and the
        // sort arrow would land on the wrong one.
        int x = -m_offset;
        int column = 0;
        for (const ResultCell& c : m_model->headerCells()) {
            QString text = c.text;
            if (column == m_model->sortColumn())
                text += m_model->sortOrder() == Qt::AscendingOrder ? QStringLiteral(" ▲") : QStringLiteral(" ▼");
            // Eliding on the left keeps the end of the title, and with it the sort arrow. The text
            // is inset by 6 pixels on each side, hence the 12.
            if (x + c.width > 0 && x < width())
                p.drawText(QRect(x + 6, 0, c.width - 12, height()), Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(text, Qt::ElideLeft, c.width - 12));
            x += c.width;
            ++column;
        }
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }

    void mousePressEvent(QMouseEvent* e) override {
        // Adding the offset turns the widget x into a content x: a press at 30 with the table
        // scrolled by 120 looks up 150. A negative column means no header was hit.
        const int column = m_model->columnAt(int(e->position().x()) + m_offset);
        if (column >= 0 && onHeaderClicked) onHeaderClicked(column);
    }

private:
    ResultTableModel* m_model;
    int m_offset = 0;
};

// The keys are the values compared with resultFilter and also name the buttons (chip_failed).
// refreshChips pairs this list with m_chips by index, so the buttons must be created in this
// order.
QList<QPair<QString, QString>> ResultPanel::filterChips() {
    return {{QStringLiteral("all"), QStringLiteral("全部")},
            {QStringLiteral("success"), QStringLiteral("成功")},
            {QStringLiteral("failed"), QStringLiteral("失败")},
            {QStringLiteral("lowconf"), QStringLiteral("低置信度")},
            {QStringLiteral("warning"), QStringLiteral("有告警")}};
}

ResultPanel::ResultPanel(MainState* state, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(new ResultTableModel(this)) {
    setObjectName(QStringLiteral("resultPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QWidget(this);
    title->setFixedHeight(kTitleHeight);
    auto* t = new QHBoxLayout(title);
    t->setContentsMargins(8, 0, 8, 0);
    t->setSpacing(kChipGap);
    auto* icon = new QLabel(title);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    auto* caption = new QLabel(QStringLiteral("解析结果"), title);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    m_counter = new QLabel(title);
    m_counter->setObjectName(QStringLiteral("resultCounter"));
    m_counter->setForegroundRole(QPalette::PlaceholderText);
    t->addWidget(icon);
    t->addWidget(caption);
    t->addWidget(m_counter);
    t->addStretch(1);
    m_search = new QLineEdit(title);
    m_search->setObjectName(QStringLiteral("resultSearch"));
    m_search->setPlaceholderText(QStringLiteral("筛选 图号/名称/状态"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedHeight(kResultChipHeight + 2);
    m_search->setMaximumWidth(170);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setSearch(text);
        refresh();
    });
    t->addWidget(m_search, 1);
    m_validate = new QPushButton(QStringLiteral("校验"), title);
    m_validate->setObjectName(QStringLiteral("validate"));
    m_validate->setFixedHeight(kResultChipHeight);
    connect(m_validate, &QPushButton::clicked, this, [this] { if (onValidate) onValidate(); });
    t->addWidget(m_validate);
    for (const auto& [key, label] : filterChips()) {
        auto* chip = new QPushButton(label, title);
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setFixedHeight(kResultChipHeight);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, key = key] { if (onFilterChanged) onFilterChanged(key); });
        m_chips << chip;
        t->addWidget(chip);
    }
    layout->addWidget(title);

    m_header = new ResultHeaderRow(m_model, this);
    layout->addWidget(m_header);

    m_body = new QStackedWidget(this);
    m_view = new QListView(m_body);
    m_view->setObjectName(QStringLiteral("resultTable"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new ResultRowDelegate(m_view));
    // Lets the view take one row's size for all rows, so the delegate must give every kind of line
    // the same size.
    m_view->setUniformItemSizes(true);
    m_view->setLayoutMode(QListView::SinglePass);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_empty = new QLabel(m_body);
    m_empty->setObjectName(QStringLiteral("resultEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_body->addWidget(m_view);
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_header, &ResultHeaderRow::setOffset);
    // The signal carries the index but no position, so the x noted by eventFilter at the press is
    // used.
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex& i) { clickRow(i.row(), m_pressX); });
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    m_header->onHeaderClicked = [this](int column) { sortBy(column); };
    // Ctrl+C: the selected rows as tab-separated text, which pastes into a spreadsheet as cells.
    auto* copy = new QAction(QStringLiteral("复制"), m_view);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &ResultPanel::copySelection);
    m_view->addAction(copy);
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Moving through the table with the keyboard takes the preview along.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Changes of the current row that come from the mouse or from code are ignored;
        // m_keyboardMove is set by eventFilter just before the view handles a key. Clicks have
        // their own path through clickRow.
        if (!current.isValid() || QApplication::mouseButtons() != Qt::NoButton || !m_keyboardMove) return;
        m_keyboardMove = false;
        const int row = current.row();
        if (m_model->kind(row) == ResultTableModel::RecordLine && onSelect) onSelect(m_model->recordAt(row));
    });
    connect(m_view, &QListView::doubleClicked, this, [this](const QModelIndex& i) { doubleClickRow(i.row()); });
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, [this] {
        // Runs when no second click came in time. The table may have changed during the wait, so
        // the row is checked again before use.
        const int row = m_pendingRow;
        m_pendingRow = -1;
        if (row >= 0 && row < m_model->rowCount() && m_model->kind(row) == ResultTableModel::RecordLine && onSelect)
            onSelect(markedRecord(row, m_pendingColumn));
    });
    m_spinTimer.setInterval(80);
    connect(&m_spinTimer, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        refreshValidate();
    });

    connect(state, &MainState::recordsChanged, this, &ResultPanel::refresh);
    connect(state, &MainState::resultFilterChanged, this, &ResultPanel::refresh);
    connect(state, &MainState::enableBomChanged, this, &ResultPanel::refresh);
    connect(state, &MainState::validatingChanged, this, &ResultPanel::refreshValidate);
    refresh();
    refreshValidate();
}

QPushButton* ResultPanel::chip(const QString& key) const {
    return findChild<QPushButton*>(QStringLiteral("chip_") + key);
}

QString ResultPanel::counterText() const {
    return QString::number(m_model->shownCount()) + QLatin1Char('/') + QString::number(m_model->totalCount());
}

QString ResultPanel::emptyText() const { return m_body->currentWidget() == m_empty ? m_empty->text() : QString(); }

// Asks for the header's own flag rather than isVisible(), so the answer holds even before the
// window is on screen.
bool ResultPanel::headerShown() const { return !m_header->isHidden(); }

// The model gets its input first, because the counter, the header and the choice of page all
// depend on its shown count.
void ResultPanel::refresh() {
    m_model->setInput(&m_state->records, m_state->resultFilter, m_state->enableBom);
    m_counter->setText(counterText());
    const bool any = m_model->shownCount() > 0;
    m_header->setVisible(any);
    m_header->setOffset(m_view->horizontalScrollBar()->value());
    m_empty->setText(m_state->records.isEmpty() ? QStringLiteral("开始解析后此处显示结果") : QStringLiteral("当前筛选条件下无记录"));
    m_body->setCurrentWidget(any ? static_cast<QWidget*>(m_view) : m_empty);
    refreshChips();
}

// The chip style sheets contain colours as fixed text, so they do not follow a palette change by
// themselves and have to be built again.
void ResultPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_chips.isEmpty()) refreshChips();
}

void ResultPanel::refreshChips() {
    const QPalette& pal = palette();
    for (int i = 0; i < m_chips.size(); ++i) {
        const QString key = filterChips().at(i).first;
        const QColor c = chipColor(key, pal);
        const bool active = key == m_state->resultFilter;
        const QString style = active
            ? QStringLiteral("QPushButton { border: 1px solid %1; color: %1; background: %2; border-radius: 11px; padding: 0 8px; }")
                  .arg(c.name(), rgba(c, 0.15))
            : QStringLiteral("QPushButton { border: 1px solid %1; color: %2; background: transparent; border-radius: 11px; padding: 0 8px; }")
                  .arg(pal.color(QPalette::Mid).name(), pal.color(QPalette::PlaceholderText).name());
        m_chips.at(i)->setStyleSheet(style);
    }
}

// Called when validation starts or ends and on each spinner tick. The isActive() test keeps those
// ticks from restarting the timer, and the end of validation stops it and restores the icon.
void ResultPanel::refreshValidate() {
    const bool busy = m_state->validating;
    m_validate->setEnabled(!busy);
    if (busy && !m_spinTimer.isActive()) m_spinTimer.start();
    if (!busy) m_spinTimer.stop();
    if (!busy) {
        m_validate->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        return;
    }
    // A small spinner in place of the icon.
    QPixmap pix(14, 14);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Angles are in sixteenths of a degree and run counter-clockwise, so the negated start makes
    // the arc turn clockwise. At m_spinAngle 30 it starts at -480 and spans 4320, three quarters
    // of a circle.
    p.drawArc(QRectF(2, 2, 10, 10), -m_spinAngle * 16, 270 * 16);
    p.end();
    m_validate->setIcon(QIcon(pix));
}

void ResultPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden itself (the area under the splitter lost its height), not merely
    // with its window: the panel counts as taken down, and a panel built again
    // starts with every BOM block closed.
    if (isHidden()) m_model->clearExpanded();
}

// contentX is measured from the left edge of the table content, scrolled part included. A toggle
// line opens or closes its block at once; a record waits for the timer, since the click may be the
// first half of a double click.
void ResultPanel::clickRow(int row, int contentX) {
    if (row < 0 || row >= m_model->rowCount()) return;
    if (m_model->kind(row) == ResultTableModel::ToggleLine) {
        m_model->toggleBlock(m_model->blockAt(row));
        return;
    }
    if (m_model->kind(row) != ResultTableModel::RecordLine) return;
    m_pendingRow = row;
    m_pendingColumn = m_model->columnAt(contentX);
    // The drawing starts loading now; it is shown once the double-click time has
    // passed without a second click.
    if (onPrefetch) onPrefetch(m_model->recordAt(row));
    m_clickTimer.start(QApplication::doubleClickInterval());
}

// Works on a copy, so the model's record keeps its own highlight. That highlight also stays when
// the column belongs to no field or the field has no box.
ParsingRecord ResultPanel::markedRecord(int row, int column) const {
    ParsingRecord record = m_model->recordAt(row);
    // A click on a field's cell marks where that value was read; elsewhere the record's region.
    const QString field = m_model->fieldOfColumn(column);
    if (!field.isEmpty())
        if (auto box = record.fieldBox(field)) record.highlight = *box;
    return record;
}

// Three clicks on column 2 give (2, ascending), (2, descending) and (-1, ascending); -1 matches no
// column, so the arrow disappears. The header has to be repainted here because it is a separate
// widget that listens to no model signal.
void ResultPanel::sortBy(int column) {
    if (column != m_model->sortColumn()) m_model->setSort(column, Qt::AscendingOrder);
    else if (m_model->sortOrder() == Qt::AscendingOrder) m_model->setSort(column, Qt::DescendingOrder);
    else m_model->setSort(-1, Qt::AscendingOrder);
    m_header->update();
}

void ResultPanel::copySelection() {
    QList<int> rows;
    for (const QModelIndex& i : m_view->selectionModel()->selectedIndexes()) rows << i.row();
    // Selection order is the order of picking, so the rows are sorted into table order. An empty
    // text leaves the clipboard as it was.
    std::sort(rows.begin(), rows.end());
    const QString text = m_model->tabSeparated(rows);
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

bool ResultPanel::eventFilter(QObject* watched, QEvent* event) {
    // Stored with the scroll offset included, in the same content coordinate that columnAt takes.
    // Events are only observed here and go on to their widget.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressX = int(static_cast<QMouseEvent*>(event)->position().x()) + m_view->horizontalScrollBar()->value();
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // The current row this key moves to is shown in the preview.
        m_keyboardMove = true;
        // Cleared once the key has been handled; a key that moves nothing, such as Ctrl+C, would
        // otherwise leave the flag set for a later, unrelated change.
        QTimer::singleShot(0, this, [this] { m_keyboardMove = false; });
    }
    return QWidget::eventFilter(watched, event);
}

// The first click has already started the timer; stopping it and forgetting the row keeps the
// preview from following the double click. The prefetch from that click is not undone.
void ResultPanel::doubleClickRow(int row) {
    m_clickTimer.stop();
    m_pendingRow = -1;
    if (row < 0 || row >= m_model->rowCount() || m_model->kind(row) != ResultTableModel::RecordLine) return;
    if (onOpen) onOpen(m_model->recordAt(row).file);
}

}  // namespace kovela
