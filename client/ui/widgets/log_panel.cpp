/*
 * Shows the log lines held by MainState as a collapsible strip: a clickable header, and below it
 * either the line list or a placeholder. Clicks go out through onToggle, onClear and onSave, and
 * refresh() redraws from the state when its signals arrive. LogLineColumns gives painting and
 * measuring the same column rule, so row heights match the wrapped text. Following the newest line
 * and revealing a requested one compete for the scroll position; while m_revealRow is set,
 * following holds still.
 */
#include "log_panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "constants.h"
#include "log_list_model.h"
#include "ui/main_state.h"
#include "ui/theme.h"

namespace kovela {

namespace {

constexpr int kHeaderHeight = 32;
constexpr int kListHeight = 160;
constexpr int kEmptyHeight = 80;
constexpr int kMinBodyHeight = 48;  // two or three lines, however low the window
constexpr int kTimeWidth = 52;
constexpr int kLevelWidth = 50;
constexpr int kColumnGap = 6;
constexpr int kRowGap = 1;

// Draws a line as three columns: time (muted), level (bold), message (wrapping).
class LogLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The style still paints the background and selection, but without text, since the three
        // columns are drawn over it by hand.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);

        const QString level = index.data(LogListModel::LevelRole).toString();
        const QString levelText = LogListModel::levelText(level);
        const QColor color = levelColor(level, opt.palette);
        QFont bold = opt.font;
        bold.setBold(true);
        const LogLineColumns cols = LogLineColumns::of(option.rect.adjusted(4, 0, -4, -kRowGap), QFontMetrics(opt.font),
                                                       QFontMetrics(bold), levelText);
        p->save();
        p->setPen(opt.palette.color(QPalette::PlaceholderText));
        p->drawText(cols.time, Qt::AlignLeft | Qt::AlignTop, index.data(LogListModel::TimeTextRole).toString());
        p->setFont(bold);
        p->setPen(color);
        p->drawText(cols.level, Qt::AlignLeft | Qt::AlignTop, levelText);
        p->setFont(opt.font);
        p->drawText(cols.message, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere,
                    index.data(LogListModel::MessageRole).toString());
        p->restore();
    }

    // Measures the height the message needs when wrapped in its column. Of a 600-pixel width, 8 go
    // to the margins used in paint and 16 more are held back, leaving 576; at nominal column
    // widths the message then gets 576 - 52 - 50 = 474. Painting has slightly more room there, so
    // the text fits the measured height. The 10000 merely leaves the height unbounded.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = option.rect.width() > 0 ? option.rect.width()
                                                  : (option.widget ? option.widget->width() : 600);
        QFont bold = option.font;
        bold.setBold(true);
        const LogLineColumns cols =
            LogLineColumns::of(QRect(4, 0, std::max(200, width - 8 - 16), 10000), option.fontMetrics, QFontMetrics(bold),
                               LogListModel::levelText(index.data(LogListModel::LevelRole).toString()));
        const QRect bound = option.fontMetrics.boundingRect(cols.message, Qt::TextWrapAnywhere,
                                                            index.data(LogListModel::MessageRole).toString());
        return {width, std::max(option.fontMetrics.height(), bound.height()) + kRowGap};
    }

    static QColor levelColor(const QString& level, const QPalette& palette) {
        if (level == QLatin1String("error")) return theme::errorColor(palette);
        if (level == QLatin1String("warning")) return QColor(QLatin1String(kColorInProgress));
        if (level == QLatin1String("debug")) return QColor(QLatin1String(kColorPending));
        return palette.color(QPalette::Text);
    }
};

}  // namespace

// Lays the columns out left to right. QRect::right() is the last pixel inside (left + width - 1),
// hence the + 1 at each start. At nominal widths, a row at left 4 and 300 wide gives time 4..55,
// level 56..105 and message 106..303. In a row too narrow for the first two, the message width
// stops at zero.
LogLineColumns LogLineColumns::of(const QRect& row, const QFontMetrics& regular, const QFontMetrics& bold,
                                  const QString& levelText) {
    // The widest usual level sets the column, so messages line up; a longer one widens its own line.
    const int usual = bold.horizontalAdvance(QStringLiteral("WARNING"));
    const int timeWidth = std::max(kTimeWidth, regular.horizontalAdvance(QStringLiteral("00:00:00")) + kColumnGap);
    // The level text arrives padded with spaces, so it is trimmed before measuring; otherwise the
    // padding would widen the column.
    const int levelWidth =
        std::max({kLevelWidth, usual + kColumnGap, bold.horizontalAdvance(levelText.trimmed()) + kColumnGap});
    LogLineColumns c;
    c.time = QRect(row.left(), row.top(), timeWidth, row.height());
    c.level = QRect(c.time.right() + 1, row.top(), levelWidth, row.height());
    c.message = QRect(c.level.right() + 1, row.top(), std::max(0, row.right() - c.level.right()), row.height());
    return c;
}

LogPanel::LogPanel(MainState* state, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(new LogListModel(state, this)) {
    setObjectName(QStringLiteral("logPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("logHeader"));
    m_header->setFixedHeight(kHeaderHeight);
    m_header->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(m_header);
    h->setContentsMargins(8, 0, 4, 0);
    m_arrow = new QLabel(m_header);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("logTitle"));
    m_clear = new QToolButton(m_header);
    m_clear->setObjectName(QStringLiteral("logClear"));
    m_clear->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_clear->setToolTip(QStringLiteral("清空日志"));
    m_clear->setAutoRaise(true);
    m_save = new QToolButton(m_header);
    m_save->setObjectName(QStringLiteral("logSave"));
    m_save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_save->setToolTip(QStringLiteral("日志另存为…"));
    m_save->setAutoRaise(true);
    h->addWidget(m_arrow);
    h->addWidget(m_title);
    h->addStretch(1);
    h->addWidget(m_clear);
    h->addWidget(m_save);
    layout->addWidget(m_header);

    m_body = new QStackedWidget(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("logList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LogLineDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Long logs are laid out in batches to keep the window responsive, so a row may have no
    // position yet; continueReveal allows for that.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setWordWrap(true);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("复制"), m_list);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the list itself has focus, leaving Ctrl+C to other widgets
    // elsewhere.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &LogPanel::copySelection);
    m_list->addAction(copy);
    auto* empty = new QLabel(QStringLiteral("暂无日志"), m_body);
    empty->setObjectName(QStringLiteral("logEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    // Page order matters: refresh selects index 0 for the list and 1 for the placeholder.
    m_body->addWidget(m_list);
    m_body->addWidget(empty);
    layout->addWidget(m_body);

    connect(m_clear, &QToolButton::clicked, this, [this] { if (onClear) onClear(); });
    connect(m_save, &QToolButton::clicked, this, [this] { if (onSave) onSave(); });
    connect(state, &MainState::logsAppended, this, &LogPanel::refresh);
    connect(state, &MainState::logsReset, this, &LogPanel::refresh);
    connect(state, &MainState::logExpandedChanged, this, &LogPanel::refresh);
    connect(state, &MainState::logRevealRequested, this, &LogPanel::revealLine);
    // The list follows its newest line unless the reader has scrolled up to an older one.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const QScrollBar* bar = m_list->verticalScrollBar();
        // Checked before the rows go in, since the insertion moves the maximum. Two pixels of
        // slack are allowed: with a maximum of 500, a value of 498 still follows and 497 does not.
        // A hidden list has no reader to disturb, so it follows too.
        m_followNewest = !m_list->isVisible() || bar->value() >= bar->maximum() - 2;
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        // Queued, so that the list can take in the new rows before the bottom is looked up.
        if (m_followNewest) QTimer::singleShot(0, this, &LogPanel::scrollToNewest);
    });
    connect(state, &MainState::logExpandedChanged, this, [this](bool on) {
        if (on) QTimer::singleShot(0, this, &LogPanel::scrollToNewest);
    });
    refresh();
}

QString LogPanel::headerText() const {
    return QStringLiteral("运行日志 (") + QString::number(m_state->logs.size()) + ')';
}

// Brings header and body in line with the state. The body has a fixed height: at the default limit
// of 160 that is 160 with lines and 80 without, and at a limit of 60 it is 60 either way.
void LogPanel::refresh() {
    m_title->setText(headerText());
    const bool expanded = m_state->logExpanded;
    m_arrow->setText(expanded ? QStringLiteral("▼") : QStringLiteral("▲"));
    m_body->setVisible(expanded);
    const bool hasLines = !m_state->logs.isEmpty();
    m_body->setCurrentIndex(hasLines ? 0 : 1);
    m_body->setFixedHeight(hasLines ? std::min(kListHeight, m_bodyLimit) : std::min(kEmptyHeight, m_bodyLimit));
}

void LogPanel::setBodyLimit(int pixels) {
    pixels = std::clamp(pixels, kMinBodyHeight, kListHeight);
    if (pixels == m_bodyLimit) return;
    m_bodyLimit = pixels;
    refresh();
}

int LogPanel::bodyHeight() const { return m_body->isVisible() ? m_body->height() : 0; }

void LogPanel::scrollToNewest() {
    if (m_revealRow >= 0) return;  // a line asked for by name wins
    m_list->scrollToBottom();
}

// A new request replaces a pending one and gets a full set of tries. The first try is queued, so a
// strip opened in the same step can be laid out first.
void LogPanel::revealLine(int row) {
    m_revealRow = row;
    m_revealTries = 0;
    QTimer::singleShot(0, this, &LogPanel::continueReveal);
}

void LogPanel::continueReveal() {
    if (m_revealRow < 0 || m_revealRow >= m_model->rowCount()) return;
    // The strip gets its height with the next layout pass, and the list places
    // its rows a batch at a time: scroll once the line has its place, and again
    // until it stays in view.
    const QModelIndex line = m_model->index(m_revealRow);
    if (m_list->isVisible() && m_list->viewport()->height() > 0 && m_list->visualRect(line).isValid()) {
        m_list->scrollTo(line, QAbstractItemView::PositionAtBottom);
        // Scrolling may have worked from provisional positions; the request is done only when the
        // whole row lies inside the viewport.
        if (m_list->viewport()->rect().contains(m_list->visualRect(line))) {
            m_revealRow = -1;
            return;
        }
    }
    // Retries every 20 ms for about two seconds. Giving up clears the row, since a value left set
    // would keep scrollToNewest from working.
    if (++m_revealTries < 100) QTimer::singleShot(20, this, &LogPanel::continueReveal);
    else m_revealRow = -1;
}

// The tool buttons take their own presses, while those on the labels pass up to the panel and
// toggle the strip. The wanted state is only handed to onToggle; the display follows through
// logExpandedChanged.
void LogPanel::mousePressEvent(QMouseEvent* event) {
    if (m_header->geometry().contains(event->position().toPoint()) && onToggle) onToggle(!m_state->logExpanded);
    QWidget::mousePressEvent(event);
}

// Sorts first because a selection is kept in the order it was made: picking row 5 and then row 2
// still copies 2 before 5. With nothing selected the clipboard keeps its content.
void LogPanel::copySelection() {
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const QModelIndex& i : rows) lines << i.data(Qt::DisplayRole).toString();
    if (!lines.isEmpty()) QApplication::clipboard()->setText(lines.join('\n'));
}

}  // namespace kovela
