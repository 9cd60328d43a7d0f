/*
 * Manages the saved templates of one kind: it lists them, loads one into a JSON editor, and saves
 * or deletes through the TemplateLibrary functions passed in. The editor's text is the single
 * source for the configuration, and the anchor drop-down merely mirrors and rewrites one value in
 * it. m_selected holds the name of the highlighted template and decides what a deletion removes,
 * independently of the name field. Library calls are coroutines during which the dialog may be
 * deleted, so each one tests a QPointer before it touches members again.
 */
#include "template_manager_dialog.h"
#include "dialog_blocks.h"

#include "constants.h"
#include "dialog_await.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <algorithm>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "services/config_manager.h"
#include "services/errors.h"

namespace kovela {

namespace {

constexpr auto kErrorStyle = "color: #D32F2F;";
// Used for the editor's minimum height, and through that for the height of the whole dialog.
constexpr int kEditorMinLines = 10;

// Changes only the size; family and weight stay those of the widget's current font.
QFont sizedFont(const QWidget* w, qreal points) {
    QFont f = w->font();
    f.setPointSizeF(points);
    return f;
}

QFont editorFont() { return monospaceFont(11.5); }

// A free function without a pointer to the dialog, so the write can finish after the dialog was
// closed.
QCoro::Task<> saveLiveParseSetting(bool on) {
    ConfigManager::instance().config.bomPickLiveParse = on;
    try {
        co_await ConfigManager::instance().save();
    } catch (const std::exception&) {
        // The live value is already changed; a refusing store is the store's concern.
    }
}

}  // namespace

// Builds the widgets from top to bottom and fills them at the end, because the refresh methods
// reach across the parts: refreshList(), for instance, also updates the delete button. No template
// is loaded here; that waits for the first show.
TemplateManagerDialog::TemplateManagerDialog(TemplateLibrary library, QString title, QString kind,
                                             TemplateManagerOptions options, QWidget* parent)
    : QDialog(parent), m_library(std::move(library)), m_kind(std::move(kind)), m_options(std::move(options)) {
    setObjectName(QStringLiteral("templateManagerDialog"));
    setWindowTitle(title);
    resize(560, 430);  // grown below when its content needs more height

    auto* v = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    QFont headingFont = sizedFont(heading, 15);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    v->addWidget(heading);
    v->addWidget(buildToolRow());
    v->addWidget(buildListBox());

    m_name = new QLineEdit(m_options.initialName);
    m_name->setObjectName(QStringLiteral("templateName"));
    v->addWidget(dlgField(m_name, QStringLiteral("模板名称")));

    if (isRegionKind(m_kind)) {
        // Only kinds with regions get the drop-down. _drop() hands the combo box back through
        // m_anchor, and the methods that use it for display test for null to cover the other
        // kinds.
        QWidget* drop = _drop(QStringLiteral("区域定位方式"), anchorChoices(), QString(), &m_anchor);
        m_anchor->setObjectName(QStringLiteral("anchor"));
        m_anchor->setPlaceholderText(QStringLiteral("anchor 无效 / JSON 错误"));
        // activated comes only from a choice by the user, not from setCurrentIndex().
        // refreshAnchor() can therefore move the drop-down without causing another rewrite of the
        // text.
        connect(m_anchor, &QComboBox::activated, this, [this](int index) {
            applyOcrAnchor(m_anchor->itemData(index).toString());
        });
        v->addWidget(drop);
    }
    v->addWidget(buildEditor(), 1);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("errorLine"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QLatin1String(kErrorStyle));
    m_error->hide();
    v->addWidget(m_error);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("noteLine"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->hide();
    v->addWidget(m_note);

    auto* buttons = new QHBoxLayout;
    m_deleteButton = new QPushButton(QStringLiteral("删除"), this);
    m_deleteButton->setObjectName(QStringLiteral("delete"));
    m_closeButton = new QPushButton(QStringLiteral("关 闭"), this);
    m_closeButton->setObjectName(QStringLiteral("close"));
    m_saveButton = new QPushButton(QStringLiteral("保存模板"), this);
    m_saveButton->setObjectName(QStringLiteral("save"));
    m_saveButton->setDefault(true);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_saveButton);
    v->addLayout(buttons);
    // The nominal 560 x 430 is a floor: with the editor's lines it is taller.
    resize(std::max(width(), sizeHint().width()), std::max(height(), sizeHint().height()));

    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveTemplate(); });

    // A configuration passed in by the caller takes precedence over the kind's default text. No
    // template is selected at this point, even if an initial name was given.
    m_editor->setPlainText(m_options.initialConfig ? m_options.initialConfig->prettyText() : defaultTemplateText(m_kind));
    refreshList();
    refreshAnchor();
    refreshButtons();
}

// Two parts depend on the kind. The pick button needs both a kind with regions and a callback to
// start the pick, and the live parse checkbox appears for "bom" alone.
QWidget* TemplateManagerDialog::buildToolRow() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    m_refreshButton = new QPushButton(QStringLiteral("刷新"), row);
    m_refreshButton->setObjectName(QStringLiteral("refresh"));
    m_newButton = new QPushButton(QStringLiteral("新建"), row);
    m_newButton->setObjectName(QStringLiteral("new"));
    h->addWidget(m_refreshButton);
    h->addWidget(m_newButton);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { reload(); });
    connect(m_newButton, &QPushButton::clicked, this, &TemplateManagerDialog::newTemplate);
    if (isRegionKind(m_kind) && m_options.onStartRegionPick) {
        m_pickButton = new QPushButton(QStringLiteral("从预览框选"), row);
        m_pickButton->setObjectName(QStringLiteral("pickFromPreview"));
        connect(m_pickButton, &QPushButton::clicked, this, &TemplateManagerDialog::startRegionPick);
        h->addWidget(m_pickButton);
    }
    h->addStretch(1);
    if (m_kind == QLatin1String("bom")) {
        // The box starts from the stored setting, and each toggle is saved at once, apart from the
        // template's own save button.
        m_liveParse = dlgCheck(QStringLiteral("框选后实时解析"), ConfigManager::instance().config.bomPickLiveParse,
                               [](bool on) { saveLiveParseSetting(on); });
        m_liveParse->setObjectName(QStringLiteral("liveParse"));
        m_liveParse->setParent(row);
        m_liveParse->setToolTip(QStringLiteral("勾选后框选完成会立即 OCR 识别区域内容供确认；\n"
                                               "大 PDF 页面识别较慢，默认关闭（框选后直接保存区域）"));
        h->addWidget(m_liveParse);
    }
    m_count = new QLabel(row);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setFont(sizedFont(m_count, 9));
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorPending)));
    h->addWidget(m_count);
    return row;
}

// Stacks the list and the "no templates" label in one place of fixed height, so switching between
// them does not move the widgets below.
QWidget* TemplateManagerDialog::buildListBox() {
    auto* box = new QStackedWidget(this);
    box->setObjectName(QStringLiteral("listBox"));
    box->setFixedHeight(110);
    m_list = new QListWidget(box);
    m_list->setObjectName(QStringLiteral("templateList"));
    // The highlighted row is always the selected template: keyboard focus and
    // arrow keys move only the focus frame, a click selects.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_empty = new QLabel(QStringLiteral("暂无模板，点击\"新建\"创建"), box);
    m_empty->setObjectName(QStringLiteral("emptyList"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorPending)));
    box->addWidget(m_list);
    box->addWidget(m_empty);
    // Only a click selects, even the row that is already current (it brings back
    // its saved text after edits). Tabbing into the list makes a row current
    // without a click; that must not replace the name and the edited text.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { selectTemplate(m_list->row(item)); });
    return box;
}

// The minimum height is ten text lines plus the frame and the document margin on both sides. With
// a line spacing of 18, a frame of 1 and a margin of 4, that is 180 + 2 + 8 = 190 pixels.
QWidget* TemplateManagerDialog::buildEditor() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* caption = new QLabel(QStringLiteral("模板配置 (JSON)"), box);
    caption->setForegroundRole(QPalette::PlaceholderText);
    m_editor = new QPlainTextEdit(box);
    m_editor->setObjectName(QStringLiteral("configEditor"));
    m_editor->setFont(editorFont());
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Enough lines to read a configuration; the dialog grows to keep them.
    m_editor->setMinimumHeight(QFontMetrics(m_editor->font()).lineSpacing() * kEditorMinLines
                               + 2 * m_editor->frameWidth() + 2 * int(m_editor->document()->documentMargin()));
    m_editor->setAccessibleName(caption->text());
    caption->setBuddy(m_editor);
    v->addWidget(caption);
    v->addWidget(m_editor, 1);
    const QString hint = templateKindHint(m_kind);
    // A kind without a hint gets no label at all, so no empty line is left under the editor.
    if (!hint.isEmpty()) {
        auto* line = new QLabel(hint, box);
        line->setObjectName(QStringLiteral("kindHint"));
        line->setWordWrap(true);
        line->setFont(sizedFont(line, 9));
        line->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorPending)));
        v->addWidget(line);
    }
    // Runs for typed edits and for setPlainText() alike, so the drop-down follows the text
    // whichever way it changes.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TemplateManagerDialog::refreshAnchor);
    return box;
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// dialog has not been shown, and the text would be lost to the caller.
QString TemplateManagerDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

// Returns what the user sees: the placeholder when no entry is chosen, the entry's label
// otherwise, and an empty string for kinds without the drop-down.
QString TemplateManagerDialog::anchorShown() const {
    if (!m_anchor) return {};
    return m_anchor->currentIndex() < 0 ? m_anchor->placeholderText() : m_anchor->currentText();
}

// An empty text hides the line. A new error clears the note, but clearing the error leaves the
// note alone, so callers that want both gone have to clear both.
void TemplateManagerDialog::setError(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    if (!text.isEmpty()) setNote({});  // one message at a time
    growToFitMessages();
}

// Does not touch the error line. deleteSelected() therefore clears the error before it shows a
// note.
void TemplateManagerDialog::setNote(const QString& text) {
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
    growToFitMessages();
}

void TemplateManagerDialog::growToFitMessages() {
    // The message lines wrap, and a wrapped line's height is not part of the
    // window's minimum: without this the editor's lines and hint would be
    // pressed under a long message.
    QLayout* column = layout();
    // Makes the layout take in the line that was just shown or hidden; otherwise the height below
    // could be computed from the old state.
    column->activate();
    const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
    // Only grows: at a height of 430 a need of 470 resizes to 470, while a need of 400 changes
    // nothing. The height stays when the message disappears.
    if (needed > height()) resize(width(), needed);
}

QString TemplateManagerDialog::noteText() const { return m_note->isHidden() ? QString() : m_note->text(); }

// Draws the list from m_templates and m_selected without asking the library. Rows come in the
// order of m_templates, which selectTemplate() relies on when it uses a row number as an index.
void TemplateManagerDialog::refreshList() {
    const QSignalBlocker quiet(m_list);  // redrawing is not a selection by the user
    m_list->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TemplateInfo& t : m_templates) {
        auto* item = new QListWidgetItem(icon, t.name, m_list);
        // The selection command is given explicitly because the list is in NoSelection mode, where
        // the view's default command would highlight nothing.
        if (!m_selected.isEmpty() && t.name == m_selected) m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    }
    // The cast holds because the list is a direct page of the stacked widget from buildListBox().
    // Putting another widget between the two would break it.
    auto* box = static_cast<QStackedWidget*>(m_list->parentWidget());
    box->setCurrentWidget(m_templates.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
    m_count->setText(QString::number(m_templates.size()) + QStringLiteral(" 个模板"));
    refreshButtons();
}

void TemplateManagerDialog::refreshAnchor() {
    if (!m_anchor) return;
    const std::optional<QString> anchor = ocrAnchorOf(m_editor->toPlainText());
    // No readable anchor gives index -1, which makes the combo box show its placeholder, and the
    // style below turns it red.
    m_anchor->setCurrentIndex(anchor ? m_anchor->findData(*anchor) : -1);
    m_anchor->setStyleSheet(anchor ? QString() : QLatin1String(kErrorStyle));
}

// Follows m_selected, so a name that was merely typed cannot enable the delete button.
void TemplateManagerDialog::refreshButtons() { m_deleteButton->setEnabled(!m_selected.isEmpty()); }

void TemplateManagerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive several show events, for example after being hidden. The flag limits
    // the automatic load to the first; later loads come from the refresh button, a save or a
    // deletion.
    if (!m_loadStarted) {
        m_loadStarted = true;
        reload();
    }
}

// Fetches into a local list and replaces m_templates only after the call succeeded and the dialog
// still exists. The name field and the editor are left alone, so a refresh does not cost the user
// any edits.
QCoro::Task<> TemplateManagerDialog::reload() {
    QPointer<TemplateManagerDialog> self(this);
    QList<TemplateInfo> list;
    try {
        list = co_await m_library.list(m_kind);
    } catch (const std::exception& e) {
        // The old list stays.
        if (self) self->setError(QString::fromUtf8("加载模板失败：") + kovela::errorText(e));
        co_return;
    }
    if (!self) co_return;
    m_templates = list;
    refreshList();
}

// Loads a template into the name field and the editor. It sets the current row instead of calling
// refreshList(), which would clear the list and delete the clicked item while its signal is still
// being handled.
void TemplateManagerDialog::selectTemplate(int row) {
    if (row < 0 || row >= m_templates.size()) return;
    const TemplateInfo& t = m_templates.at(row);
    m_name->setText(t.name);
    m_editor->setPlainText(t.config.prettyText());
    m_selected = t.name;
    m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    refreshButtons();
}

void TemplateManagerDialog::newTemplate() {
    m_name->clear();
    m_editor->setPlainText(defaultTemplateText(m_kind));
    // Cleared before the redraw, so that no row is highlighted and the delete button is disabled.
    m_selected.clear();
    refreshList();
}

void TemplateManagerDialog::startRegionPick() {
    // The action usually hands the preview to the user; the dialog must be gone first.
    const std::function<void()> pick = m_options.onStartRegionPick;
    // The callback was copied beforehand, as the dialog and its options may be gone once it has
    // been rejected.
    reject();
    if (pick) pick();
}

// Rewrites the anchor inside the editor's text. If the text cannot be changed, the error is shown
// and the text stays as it was.
void TemplateManagerDialog::applyOcrAnchor(const QString& anchor) {
    const TemplateText changed = withAnchor(m_editor->toPlainText(), anchor);
    if (!changed.text) {
        setError(changed.error);
    } else {
        m_editor->setPlainText(*changed.text);
        setError({});
    }
    // Needed above all after a failure: the user's choice has already moved the drop-down, but the
    // text did not change, so no textChanged signal sets it back.
    refreshAnchor();  // the drop-down always shows what the text says
}

// Checks the name and the text in the dialog before calling the library. Each failure leaves the
// dialog open with its message and the edited text in place.
QCoro::Task<> TemplateManagerDialog::saveTemplate() {
    QPointer<TemplateManagerDialog> self(this);
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        setError(QString::fromUtf8("请输入模板名称"));
        co_return;
    }
    // Stays a local of the coroutine, so the configuration handed to the library exists for the
    // whole wait.
    const TemplateCheck checked = checkTemplateConfig(m_kind, m_editor->toPlainText());
    if (!checked.config) {
        setError(checked.error);
        co_return;
    }
    // Kept outside the dialog: a template saved after the dialog closed is still announced.
    const std::function<void(QString)> snack = m_options.snack;
    try {
        co_await m_library.save(name, m_kind, *checked.config);
    } catch (const std::exception& e) {
        if (self) self->setError(QString::fromUtf8("保存失败：") + kovela::errorText(e));
        co_return;
    }
    if (snack) snack(QString::fromUtf8("模板\"") + name + QString::fromUtf8("\"已保存"));
    if (!self) co_return;
    setError(QString());
    setNote(QString());
    // The saved name becomes the selection before the new list is there. Saving a new B while the
    // list holds only A highlights nothing at first; the reload then brings B and highlights its
    // row.
    m_selected = name;
    refreshList();
    co_await reload();
}

// Removes the template named by m_selected, even if the name field was edited since. The name
// field and the editor keep their contents, so the text can still be saved again afterwards.
QCoro::Task<> TemplateManagerDialog::deleteSelected() {
    QPointer<TemplateManagerDialog> self(this);
    if (m_selected.isEmpty()) co_return;
    // Kept outside the dialog: a deletion answered after the dialog closed is still logged.
    const auto log = m_options.log;
    QString said;
    try {
        said = co_await m_library.remove(m_selected);
    } catch (const std::exception&) {
        co_return;  // the list still shows the template; nothing in the dialog changes
    }
    // The engine says which copy went, and whether a shared one of the same
    // name is still listed and used.
    if (log && !said.isEmpty()) log(QStringLiteral("info"), said);
    if (!self) co_return;
    setError(QString());
    // An empty answer hides the note line. If the reload below fails, its error replaces the note,
    // since setError() allows one message at a time.
    setNote(said);
    m_selected.clear();
    refreshList();
    co_await reload();
}

QCoro::Task<> showTemplateManagerDialog(QWidget* context, TemplateLibrary library, QString title, QString kind,
                                        TemplateManagerOptions options) {
    // The owner is a local of the coroutine, so it spans the whole wait and is destroyed when the
    // coroutine ends.
    DialogOwner<TemplateManagerDialog> dialog(new TemplateManagerDialog(std::move(library), title, kind, std::move(options), context));
    co_await openAndWait(dialog.get());
}

}  // namespace kovela
