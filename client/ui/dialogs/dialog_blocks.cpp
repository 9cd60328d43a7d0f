/*
 * Supplies the parts that dialogs are put together from: captioned fields, browse rows, check
 * boxes, drop-downs, buttons, glyphs and error labels. The field and row builders return a widget
 * without a parent, which gets one when the caller adds it to a layout. A browse button starts a
 * coroutine that asks the Prompter and writes the answer into the line edit. Since a dialog can
 * close while its picker is open, these coroutines hold the edit through a QPointer.
 */
#include "dialog_blocks.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPolygonF>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/prompter.h"
#include "ui/snack_bar.h"

namespace kovela {

namespace {

// The base size from which the others derive: captions are 11 points, hints 10.
constexpr int kTextPoints = 13;

QFont pointFont(const QWidget* w, qreal points) {
    QFont f = w->font();
    f.setPointSizeF(points);
    return f;
}

// The parameters are taken by value because a coroutine outlives the call that started it, and
// references could dangle. The edit is tested before the wait for the start folder and again after
// it; a cancelled picker leaves the text as it was. The prompter is a plain pointer and must
// outlive the picker.
QCoro::Task<> browseFolder(QPointer<QLineEdit> edit, Prompter* prompter, QString title) {
    const auto folder = co_await prompter->pickFolder(title, edit ? edit->text() : QString());
    if (edit && folder) edit->setText(*folder);
}

QCoro::Task<> browseFile(QPointer<QLineEdit> edit, Prompter* prompter, QString title, QStringList extensions) {
    const auto file = co_await prompter->openFile(title, extensions, edit ? edit->text() : QString());
    if (edit && file && !file->isEmpty()) edit->setText(*file);
}

// Puts a browse button beside a finished field. The callback is stored in the connection, which
// ends when the row is destroyed.
QWidget* withBrowse(QWidget* field, QLineEdit* edit, std::function<void()> onBrowse) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(field, 1);
    auto* browse = new QPushButton(QStringLiteral("浏览"), row);
    // The name is read once, here, so the edit must be named before the row is built:
    // "moveFailDir" gives "moveFailDirBrowse", an unnamed edit gives "browse".
    browse->setObjectName(edit->objectName().isEmpty() ? QStringLiteral("browse") : edit->objectName() + QStringLiteral("Browse"));
    QObject::connect(browse, &QPushButton::clicked, row, [onBrowse = std::move(onBrowse)] { onBrowse(); });
    // The field has its caption on top; aligning to the bottom puts the button level with the
    // edit.
    h->addWidget(browse, 0, Qt::AlignBottom);
    return row;
}

}  // namespace

// Stacks the caption, the edit and an optional hint. The box becomes the parent of the edit and
// deletes it in the end, while the caller may keep its pointer for reading the text.
QWidget* dlgField(QLineEdit* edit, const QString& label, const QString& hint, bool obscure) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* caption = new QLabel(label, box);
    caption->setFont(pointFont(caption, kTextPoints - 2));
    caption->setForegroundRole(QPalette::PlaceholderText);
    caption->setBuddy(edit);
    v->addWidget(caption);
    edit->setParent(box);
    edit->setFont(pointFont(edit, kTextPoints));
    // Gives screen readers the caption as the name of the field.
    edit->setAccessibleName(label);
    if (obscure) edit->setEchoMode(QLineEdit::Password);  // a bullet per character, no completion
    v->addWidget(edit);
    if (!hint.isEmpty()) {
        auto* h = new QLabel(hint, box);
        h->setFont(pointFont(h, kTextPoints - 3));
        h->setForegroundRole(QPalette::PlaceholderText);
        h->setWordWrap(true);
        v->addWidget(h);
    }
    return box;
}

QLineEdit* namedEdit(const char* name, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// A plain text field without a validator: parsing the number and checking its range are left to
// the caller.
QWidget* dlgNumField(QLineEdit* edit, const QString& label) { return dlgField(edit, label); }

QWidget* dlgDirField(QLineEdit* edit, const QString& label, Prompter* prompter) {
    // The row's click handler could reach an edit that was deleted on its own; the guard then
    // turns null instead of dangling.
    QPointer<QLineEdit> guard(edit);
    return withBrowse(dlgField(edit, label), edit, [guard, prompter, label] { browseFolder(guard, prompter, label); });
}

QWidget* dlgFileField(QLineEdit* edit, const QString& label, const QStringList& extensions, Prompter* prompter) {
    QPointer<QLineEdit> guard(edit);
    return withBrowse(dlgField(edit, label), edit,
                      [guard, prompter, label, extensions] { browseFile(guard, prompter, label, extensions); });
}

QCheckBox* dlgCheck(const QString& label, bool value, std::function<void(bool)> onChange) {
    auto* check = new QCheckBox(label);
    check->setFont(pointFont(check, kTextPoints));
    // Set before the connection below, so that the starting value does not call onChange.
    check->setChecked(value);
    if (onChange)
        QObject::connect(check, &QCheckBox::stateChanged, check,
                         [onChange = std::move(onChange)](int s) { onChange(s == Qt::Checked); });
    return check;
}

// Each entry shows its text and carries its key as data, which dropKey reads back. The combo box
// belongs to the returned widget; the optional out parameter only lends a pointer to it.
QWidget* _drop(const QString& label, const KeyLabels& items, const QString& value, QComboBox** combo) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* caption = new QLabel(label, box);
    caption->setForegroundRole(QPalette::PlaceholderText);
    auto* c = new QComboBox(box);
    c->setAccessibleName(label);
    for (const auto& [key, text] : items) c->addItem(text, key);
    const int at = c->findData(value);
    // findData returns -1 for a value that is not among the keys, and the first entry is then
    // selected: keys "a" and "b" with the value "c" give "a".
    c->setCurrentIndex(at >= 0 ? at : 0);
    caption->setBuddy(c);
    v->addWidget(caption);
    v->addWidget(c);
    if (combo) *combo = c;
    return box;
}

// Returns the key, not the visible text, and an empty string when nothing is selected.
QString dropKey(const QComboBox* combo) { return combo->currentData().toString(); }

QPushButton* filledButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // A starting name that callers may replace. The style below selects by widget type, so
    // renaming the button keeps its look.
    button->setObjectName(QStringLiteral("primaryButton"));
    button->setDefault(true);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 4px; padding: 5px 16px; }"
        "QPushButton:disabled { background: palette(mid); color: palette(button-text); }"));
    return button;
}

QIcon buttonGlyph(ButtonGlyph glyph, const QColor& color) {
    QIcon icon;
    // One drawing per size, so the icon need not scale a single pixmap. The shapes are laid out on
    // a grid of 16 units: the stop square starts at 3.5 with a side of 9, which at 32 pixels
    // becomes 7 and 18.
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal u = size / 16.0;
        switch (glyph) {
        case ButtonGlyph::Stop:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawRoundedRect(QRectF(3.5 * u, 3.5 * u, 9 * u, 9 * u), 1.5 * u, 1.5 * u);
            break;
        case ButtonGlyph::Play:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(QPolygonF({QPointF(4.5 * u, 3 * u), QPointF(13 * u, 8 * u), QPointF(4.5 * u, 13 * u)}));
            break;
        case ButtonGlyph::Check:
            painter.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(QPolygonF({QPointF(3 * u, 8.5 * u), QPointF(6.5 * u, 12 * u), QPointF(13 * u, 4.5 * u)}));
            break;
        }
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QLabel* dlgErrorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("errorText"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 11px;"));
    return label;
}

// Shows or hides the message and makes room for it. An empty text hides the label and leaves the
// window's size alone, as does a window not yet shown.
void setDlgError(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
    QWidget* window = label->window();
    if (text.isEmpty() || !window->isVisible()) return;
    // Brings the layout up to date at once, so that the size hint below already counts the label
    // just shown.
    if (window->layout()) window->layout()->activate();
    // The window only grows: at a height of 300 a hint of 340 enlarges it, while a hint of 260
    // changes nothing.
    window->resize(window->width(), std::max(window->height(), window->sizeHint().height()));
}

QWidget* buttonRow(const QList<QPushButton*>& buttons) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // The leading stretch pushes the buttons to the right edge.
    h->addStretch(1);
    for (QPushButton* b : buttons) h->addWidget(b);
    return row;
}

QWidget* cancelSaveButtons(QDialog* dialog, std::function<void()> onSave) {
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* save = filledButton(QStringLiteral("保 存"));
    save->setObjectName(QStringLiteral("saveButton"));
    QWidget* buttons = buttonRow({cancel, save});
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // With a callback the save button does not close the dialog, so the callback can check the
    // input first and has to accept the dialog itself. Without one, save accepts directly.
    if (onSave)
        QObject::connect(save, &QPushButton::clicked, dialog, [onSave = std::move(onSave)] { onSave(); });
    else
        QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    return buttons;
}

QFont monospaceFont(qreal points) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font follows as the fallback where Consolas is not installed.
    f.setFamilies({QStringLiteral("Consolas"), f.family()});
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(points);
    return f;
}

// A null bar is allowed and shows nothing.
void dlgConfirmSaved(SnackBar* bar) {
    if (bar) bar->show(QStringLiteral("设置已保存"), 4000);
}

}  // namespace kovela
