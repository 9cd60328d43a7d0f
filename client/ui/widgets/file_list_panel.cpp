/*
 * Shows the task files with their buttons, context menus and drop target, and turns user actions
 * into requests to change the list. Adding, removing and ticking all build a new list and pass it
 * to the onChanged callback; the panel does not store it itself. Single ticks go to MainState
 * through setSelected. The display follows the state's signals: filesChanged refreshes everything,
 * fileRowChanged one row. File dialogs run as coroutines through the Prompter, so the panel may be
 * gone when they answer.
 */
#include "file_list_panel.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "file_list_delegate.h"
#include "file_list_model.h"
#include "flow_layout.h"
#include "services/desktop.h"
#include "ui/main_state.h"
#include "services/prompter.h"

namespace kovela {

namespace {
constexpr int kRadius = 10;
}

FileListPanel::FileListPanel(MainState* state, Prompter* prompter, QWidget* parent)
    : QFrame(parent), m_state(state), m_prompter(prompter), m_model(new FileListModel(state, this)) {
    setObjectName(QStringLiteral("fileListPanel"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(18, 18));
    auto* title = new QLabel(QStringLiteral("任务文件"), this);
    title->setObjectName(QStringLiteral("fileListTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("fileCount"));
    m_count->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_count);
    layout->addLayout(header);

    auto* buttons = new QWidget(this);
    auto* flow = new FlowLayout(buttons, 6);
    auto button = [buttons, flow](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, buttons);
        b->setObjectName(name);
        flow->addWidget(b);
        return b;
    };
    QPushButton* addFiles = button(QStringLiteral("添加文件"), QStringLiteral("addFiles"));
    QPushButton* addFolder = button(QStringLiteral("添加文件夹"), QStringLiteral("addFolder"));
    m_remove = button(QStringLiteral("移除选中项"), QStringLiteral("removeSelected"));
    QPushButton* clear = button(QStringLiteral("清空列表"), QStringLiteral("clearList"));
    layout->addWidget(buttons);
    // The lambda drops the returned task; the coroutine still runs on by itself after its dialog
    // closes.
    connect(addFiles, &QPushButton::clicked, this, [this] { _addFiles(); });
    connect(addFolder, &QPushButton::clicked, this, [this] { _addFolder(); });
    connect(m_remove, &QPushButton::clicked, this, &FileListPanel::_removeSelected);
    connect(clear, &QPushButton::clicked, this, &FileListPanel::_clearAll);

    m_recursive = new QCheckBox(QStringLiteral("递归遍历子文件夹"), this);
    m_recursive->setObjectName(QStringLiteral("recursive"));
    // Set before the signal is connected, so that the initial value is not reported back through
    // onRecursiveChanged.
    m_recursive->setChecked(state->recursive);
    connect(m_recursive, &QCheckBox::stateChanged, this, [this](int s) {
        if (onRecursiveChanged) onRecursiveChanged(s == Qt::Checked);
    });
    layout->addWidget(m_recursive);

    m_body = new QStackedWidget(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new FileListDelegate(m_list));
    // Lets the view measure one row for the whole list; this holds because
    // FileListDelegate::sizeHint returns the same height whatever the index.
    m_list->setUniformItemSizes(true);
    m_list->setResizeMode(QListView::Adjust);  // rows follow the width, chips stay at the right edge
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view's own selection is unused: what counts as selected is the tick in FileEntry, drawn
    // by the delegate and flipped by a click.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& i) { toggleEntry(i.row()); });
    connect(m_list, &QListView::customContextMenuRequested, this, &FileListPanel::showMenuAt);

    auto* empty = new QWidget(m_body);
    empty->setObjectName(QStringLiteral("fileListEmpty"));
    auto* ev = new QVBoxLayout(empty);
    auto* dragIcon = new QLabel(empty);
    dragIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogNewFolder).pixmap(40, 40));
    dragIcon->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(QStringLiteral("点击按钮添加或拖拽文件到此处\n右键可全选/全消"), empty);
    hint->setAlignment(Qt::AlignCenter);
    hint->setForegroundRole(QPalette::PlaceholderText);
    ev->addStretch(1);
    ev->addWidget(dragIcon);
    ev->addWidget(hint);
    ev->addStretch(1);
    // The list is hidden while this page shows, so the page needs a menu of its own. The position
    // arrives in the page's coordinates and must be mapped from there.
    empty->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(empty, &QWidget::customContextMenuRequested, this,
            [this, empty](const QPoint& pos) { _showListContextMenu(empty->mapToGlobal(pos)); });
    // The order matters: refresh() picks the pages by number, 0 for the list and 1 for the empty
    // hint.
    m_body->addWidget(m_list);
    m_body->addWidget(empty);
    layout->addWidget(m_body, 1);

    connect(state, &MainState::filesChanged, this, &FileListPanel::refresh);
    connect(state, &MainState::fileRowChanged, this, [this](int row) {
        m_model->rowChanged(row);
        // A row change may be a tick, so the number in the button's caption is counted again.
        m_remove->setText(removeButtonText());
    });
    connect(state, &MainState::recursiveChanged, this, [this] {
        // Without the blocker, a change coming from the state would run the stateChanged handler
        // and be sent back through onRecursiveChanged.
        const QSignalBlocker block(m_recursive);
        m_recursive->setChecked(m_state->recursive);
    });
    // Comes last because it fills the labels and picks the page, which must exist by now.
    refresh();
}

QString FileListPanel::countText() const { return QString::number(m_state->files.size()) + QStringLiteral(" 个文件"); }

// Counts the ticks afresh on each call: 3 ticked files give "移除选中项(3)", none gives the caption
// without a number.
QString FileListPanel::removeButtonText() const {
    qsizetype ticked = 0;
    for (const FileEntry& e : m_state->files) ticked += e.selected ? 1 : 0;
    return ticked > 0 ? QStringLiteral("移除选中项(") + QString::number(ticked) + QLatin1Char(')') : QStringLiteral("移除选中项");
}

void FileListPanel::refresh() {
    m_model->refresh();
    m_count->setText(countText());
    m_remove->setText(removeButtonText());
    m_body->setCurrentIndex(m_state->files.isEmpty() ? 1 : 0);
}

// The single way out for a new list; without a callback the request is dropped and the list stays
// as it is.
void FileListPanel::emitChanged(QList<FileEntry> list) {
    if (onChanged) onChanged(std::move(list));
}

void FileListPanel::setSelected(int row, bool on) {
    if (row < 0 || row >= m_state->files.size()) return;
    m_state->setFileSelected(row, on);
}

// A click on a row both flips its tick and opens it, so unticking calls onOpen too. The entry is
// read again after the flip, to hand over the state's current version rather than the one before.
void FileListPanel::toggleEntry(int row) {
    if (row < 0 || row >= m_state->files.size()) return;
    setSelected(row, !m_state->files.at(row).selected);
    if (onOpen) onOpen(m_state->files.at(row));
}

// Builds fresh entries from path and tick alone; the status of the old entries is not carried
// over. _removeSelected, by contrast, copies whole entries and so keeps it.
QList<FileEntry> FileListPanel::rebuilt(bool selected) const {
    QList<FileEntry> out;
    out.reserve(m_state->files.size());
    for (const FileEntry& e : m_state->files) out.append(FileEntry{e.path, selected});
    return out;
}

void FileListPanel::_selectAll() { emitChanged(rebuilt(true)); }
void FileListPanel::_selectNone() { emitChanged(rebuilt(false)); }
void FileListPanel::_clearAll() { emitChanged({}); }

void FileListPanel::_removeSelected() {
    QList<FileEntry> kept;
    for (const FileEntry& e : m_state->files)
        if (!e.selected) kept.append(e);
    emitChanged(std::move(kept));
}

// Suspends while the dialog is open. The panel can be destroyed in that time, so self is tested
// before any member is touched again.
QCoro::Task<> FileListPanel::_addFiles() {
    QPointer<FileListPanel> self(this);
    QStringList extensions;
    // Drops the leading character, the dot, because the dialog filter puts "*." in front itself:
    // ".pdf" becomes "pdf" and then "*.pdf".
    for (const QString& e : allowedExtensions) extensions << e.mid(1);
    const auto picked = co_await m_prompter->openFiles(QString::fromUtf8("添加文件"), extensions,
                                                       m_state->lastPickerFolder);
    if (!self || !picked) co_return;
    _addPaths(pickedPaths(*picked, m_state->lastPickerFolder));
}

QCoro::Task<> FileListPanel::_addFolder() {
    QPointer<FileListPanel> self(this);
    const auto folder = co_await m_prompter->pickFolder(QString::fromUtf8("添加文件夹"), m_state->lastPickerFolder);
    if (!self || !folder) co_return;
    _addPaths(QStringList(pickedFolder(*folder, m_state->lastPickerFolder)), true);
}

// New entries go behind the existing ones, which keep their order and ticks. The message appears
// only when nothing at all could be added; if some of the paths were skipped, the rest are added
// without a word.
void FileListPanel::_addPaths(const QStringList& paths, bool fromFolder) {
    const QList<FileEntry> added = collectNewEntries(paths, m_state->files, m_state->recursive);
    if (!added.isEmpty()) {
        emitChanged(m_state->files + added);
        return;
    }
    if (onMessage)
        onMessage(fromFolder ? QStringLiteral("文件夹中未找到匹配的图纸文件") : QStringLiteral("文件已存在或类型不支持"));
}

void FileListPanel::_openFile(const QString& path) {
    // The file may have been moved or deleted since it was listed; in that case the menu entry
    // does nothing.
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    desktop::openPath(path);  // a failure to start the program is not reported
}

void FileListPanel::_openFolder(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    desktop::revealFile(path);
}

void FileListPanel::showMenuAt(const QPoint& viewportPos) {
    // The list reports the position in viewport coordinates, which indexAt expects, so the global
    // position has to be mapped from the viewport and not from the list. A click below the last
    // row has no valid index and gets the general menu.
    const QModelIndex index = m_list->indexAt(viewportPos);
    const QPoint global = m_list->viewport()->mapToGlobal(viewportPos);
    if (index.isValid()) _showItemContextMenu(global, index.row());
    else _showListContextMenu(global);
}

// popup() returns without waiting, and the menu deletes itself on closing, so the returned pointer
// must not be kept beyond that.
QMenu* FileListPanel::_showListContextMenu(const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("fileListMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("全选"), this, &FileListPanel::_selectAll);
    menu->addAction(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("全消"), this, &FileListPanel::_selectNone);
    menu->addSeparator();
    menu->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("清空列表"), this, &FileListPanel::_clearAll);
    menu->popup(globalPos);
    return menu;
}

QMenu* FileListPanel::_showItemContextMenu(const QPoint& globalPos, int index) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("fileItemMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // value() gives a default entry for a row out of range instead of failing. The path is copied
    // into the actions, so opening still refers to the file that was clicked if the list changes
    // while the menu is up.
    const QString path = m_state->files.value(index).path;
    menu->addAction(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("打开"), this, [this, path] { _openFile(path); });
    menu->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("所在文件夹"), this,
                    [this, path] { _openFolder(path); });
    // Captured by value in the two actions, since they run after this method has returned. Unlike
    // a click on the row, this also passes the whole list to onChanged and does not open the file.
    auto tick = [this, index](bool on) {
        setSelected(index, on);
        emitChanged(m_state->files);
    };
    menu->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("勾选此项"), this, [tick] { tick(true); });
    menu->addAction(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("取消此项"), this, [tick] { tick(false); });
    menu->addSeparator();
    menu->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("移除此项"), this, [this, index] {
        // The row was fixed when the menu opened, and the list may have become shorter since.
        if (index < 0 || index >= m_state->files.size()) return;
        QList<FileEntry> list = m_state->files;
        // Works on a copy; the state's own list is untouched until onChanged is handled.
        list.removeAt(index);
        emitChanged(std::move(list));
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("全选"), this, &FileListPanel::_selectAll);
    menu->addAction(QStringLiteral("全消"), this, &FileListPanel::_selectNone);
    menu->popup(globalPos);
    return menu;
}

void FileListPanel::setDragging(bool on) {
    if (m_dragging == on) return;
    m_dragging = on;
    update();
}

void FileListPanel::dragEnterEvent(QDragEnterEvent* event) {
    // Leaving the event unaccepted refuses the drag, so text or other data without URLs neither
    // highlights the panel nor gets dropped.
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setDragging(true);
}

void FileListPanel::dragLeaveEvent(QDragLeaveEvent* event) {
    setDragging(false);
    QFrame::dragLeaveEvent(event);
}

void FileListPanel::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight has to be cleared here as well.
    setDragging(false);
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << desktop::nativePath(url.toLocalFile());
    event->acceptProposedAction();
    _addPaths(paths);
}

void FileListPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(m_dragging ? QPalette::Highlight : QPalette::Mid));
    pen.setWidthF(m_dragging ? 2 : 1);
    p.setPen(pen);
    // The pen is centred on the outline, so the inset of 1 leaves room for half of the 2-pixel
    // drag border: on a panel 100 wide the outline runs from 1 to 99 and the stroke covers 0 to
    // 100, with nothing cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
}

}  // namespace kovela
