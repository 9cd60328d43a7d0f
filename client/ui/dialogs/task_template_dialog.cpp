/*
 * Lets the user choose templates for several kinds and put them in order of priority, working on
 * the dialog's own copy of the lists. Each action changes one selected list and then calls
 * rebuild(), which throws the sections away and draws them again from m_kinds. The rows therefore
 * hold no state of their own, only the indices they were drawn with. Edits stay in m_kinds even
 * after a cancel, so a caller reads kinds() only when the dialog was accepted.
 */
#include "task_template_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "constants.h"

namespace kovela {

TaskTemplateDialog::TaskTemplateDialog(QList<TemplateKind> kinds, QWidget* parent)
    : QDialog(parent), m_kinds(std::move(kinds)) {
    setObjectName(QStringLiteral("taskTemplateDialog"));
    setWindowTitle(QStringLiteral("选择任务模板（多选 + 可排序）"));
    auto* outer = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("按顺序尝试：第 1 个模板未识别到有效字段时自动用第 2 个，依此类推。点击 ✕ 移除，↑↓ 调整优先级。"), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorPending)));
    outer->addWidget(hint);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // Only the width is fixed: the list gives up height to the wrapped hint
    // above it, which a fixed height pushed down into the buttons.
    scroll->setFixedWidth(480);
    scroll->setMinimumHeight(360);
    auto* content = new QWidget(scroll);
    // rebuild() fills this layout, so it has to exist before the call at the end of the
    // constructor.
    m_sections = new QVBoxLayout(content);
    m_sections->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto* ok = buttons->addButton(QStringLiteral("确 定"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ok->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(sizeHint().width(), 640);
    // The first draw also removes selected names that are no longer available, so accepting
    // without an edit already returns cleaned lists.
    rebuild();
}

// Keeps the order of the available list. With A, B and C available and B selected, the result is A
// and C.
QStringList TaskTemplateDialog::addable(int kind) const {
    QStringList out;
    for (const QString& n : m_kinds[kind].available)
        if (!m_kinds[kind].selected.contains(n)) out << n;
    return out;
}

// The index must be a valid position in the selected list, as there is no range check here. The
// rows pass the position they were drawn with.
void TaskTemplateDialog::removeAt(int kind, int index) { m_kinds[kind].selected.removeAt(index); rebuild(); }
void TaskTemplateDialog::moveUp(int kind, int index) {
    // The first entry has nothing above it and stays where it is; the redraw then changes nothing.
    if (index > 0) m_kinds[kind].selected.swapItemsAt(index, index - 1);
    rebuild();
}
void TaskTemplateDialog::moveDown(int kind, int index) {
    // With three entries, index 1 swaps with index 2, while index 2 fails the test because 3 is
    // not below 3.
    if (index + 1 < m_kinds[kind].selected.size()) m_kinds[kind].selected.swapItemsAt(index, index + 1);
    rebuild();
}
void TaskTemplateDialog::add(int kind, const QString& name) {
    // A name is selected at most once, and a new one goes to the end with the lowest priority. A
    // name that is not available is appended too, but the following rebuild() drops it again.
    if (!m_kinds[kind].selected.contains(name)) m_kinds[kind].selected << name;
    rebuild();
}

void TaskTemplateDialog::pickToAdd(int kind) {
    auto* picker = new QInputDialog(this);
    // open() returns at once and leaves the picker running, so the picker has to delete itself
    // when it closes.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowTitle(QStringLiteral("选择 ") + m_kinds[kind].title);
    picker->setLabelText(m_kinds[kind].title);
    picker->setComboBoxItems(addable(kind));
    picker->setOption(QInputDialog::UseListViewForComboBoxItems);
    // The signal comes only when the picker is confirmed; a cancel leaves the selection untouched.
    // The captured kind stays valid because the number of kinds does not change while the dialog
    // lives.
    connect(picker, &QInputDialog::textValueSelected, this, [this, kind](const QString& name) { add(kind, name); });
    picker->open();
}

// Works in three steps: clean the selected lists, empty the layout, build one section per kind.
// The order matters, because the counts and row numbers must come from the cleaned lists.
void TaskTemplateDialog::rebuild() {
    // Names of deleted templates are dropped whenever the dialog is drawn.
    for (TemplateKind& k : m_kinds) {
        // Filtering into a new list keeps the user's order. If A, B, C were selected and B is
        // gone, A and C remain and C moves up to second place.
        QStringList kept;
        for (const QString& n : k.selected)
            if (k.available.contains(n)) kept << n;
        k.selected = kept;
    }
    while (QLayoutItem* item = m_sections->takeAt(0)) {
        // rebuild() is often called from a signal of a button or checkbox inside the very section
        // being removed. Deleting that widget here would destroy it while it is still emitting, so
        // deletion waits for the event loop. The closing stretch is an item without a widget.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (int ki = 0; ki < m_kinds.size(); ++ki) {
        const TemplateKind& k = m_kinds[ki];
        auto* section = new QWidget;
        section->setObjectName(QStringLiteral("section_") + k.type);
        auto* v = new QVBoxLayout(section);
        v->setContentsMargins(0, 0, 0, 0);
        auto* header = new QHBoxLayout;
        // The title is shown as rich text for the bold tag, so characters such as < and & in it
        // must be escaped.
        auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(k.title.toHtmlEscaped()));
        auto* count = new QLabel(QStringLiteral("%1/%2 已选").arg(k.selected.size()).arg(k.available.size()));
        count->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorPending)));
        auto* addButton = new QToolButton;
        addButton->setObjectName(QStringLiteral("add_") + k.type);
        addButton->setText(QStringLiteral("＋"));
        // With nothing to add, the tooltip says where templates come from.
        addButton->setToolTip(k.available.isEmpty() ? QStringLiteral("在预览中框选生成模板") : QStringLiteral("添加"));
        addButton->setEnabled(!k.available.isEmpty());
        // The index is captured rather than the TemplateKind, so the handler reads the list as it
        // is at the time of the click.
        connect(addButton, &QToolButton::clicked, this, [this, ki] { pickToAdd(ki); });
        header->addWidget(title);
        header->addWidget(count);
        header->addStretch(1);
        header->addWidget(addButton);
        v->addLayout(header);
        if (k.selected.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("（未选择 = 不使用 / 走自动检测）"));
            none->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorPending)));
            v->addWidget(none);
        }
        for (int i = 0; i < k.selected.size(); ++i) {
            auto* row = new QHBoxLayout;
            auto* tick = new QCheckBox;
            tick->setChecked(true);
            // Ticked before the connection is made, so drawing a row does not trigger the handler.
            // Clearing the tick removes the entry, and the captured position is right because each
            // change redraws the rows with fresh indices.
            connect(tick, &QCheckBox::toggled, this, [this, ki, i](bool on) { if (!on) removeAt(ki, i); });
            // Shown counting from 1, so the entry at index 0 reads #1, the template that is tried
            // first.
            auto* pos = new QLabel(QStringLiteral("#%1").arg(i + 1));
            pos->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorPending)));
            auto* up = new QToolButton;
            up->setObjectName(QStringLiteral("moveUp"));
            up->setText(QStringLiteral("上移"));
            up->setEnabled(i > 0);
            auto* down = new QToolButton;
            down->setObjectName(QStringLiteral("moveDown"));
            down->setText(QStringLiteral("下移"));
            down->setEnabled(i + 1 < k.selected.size());
            connect(up, &QToolButton::clicked, this, [this, ki, i] { moveUp(ki, i); });
            connect(down, &QToolButton::clicked, this, [this, ki, i] { moveDown(ki, i); });
            row->addWidget(tick);
            row->addWidget(pos);
            row->addWidget(new QLabel(k.selected[i]), 1);
            row->addWidget(up);
            row->addWidget(down);
            v->addLayout(row);
        }
        m_sections->addWidget(section);
    }
    // Added anew on each rebuild, since the loop above took the previous stretch away with the
    // sections. It keeps the sections at the top.
    m_sections->addStretch(1);
}

}  // namespace kovela
