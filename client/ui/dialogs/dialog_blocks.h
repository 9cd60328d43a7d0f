#pragma once
// Building blocks shared by the dialogs: outlined text fields with a caption,
// browse fields, check rows, labelled drop-downs and the "saved" notice.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kovela {

class Prompter;
class SnackBar;

// A compact one-line field with its caption above and an optional hint below;
// 13-point text. `obscure` hides every character as "•" (no substitutions).
// Returns the row to place; `edit` is put inside it.
QWidget* dlgField(QLineEdit* edit, const QString& label, const QString& hint = {}, bool obscure = false);
// A field whose text is parsed as a number only when the dialog saves.
QWidget* dlgNumField(QLineEdit* edit, const QString& label);
// A field with a "浏览" button that picks a folder into it.
QWidget* dlgDirField(QLineEdit* edit, const QString& label, Prompter* prompter);
// A field with a "浏览" button that picks one file with the given extensions into it.
QWidget* dlgFileField(QLineEdit* edit, const QString& label, const QStringList& extensions, Prompter* prompter);
// A dense row with a leading check box; `onChange` gets the new value
// (a partially checked box counts as unchecked).
// A line edit with an object name (tests and styles find it by that name).
QLineEdit* namedEdit(const char* name, const QString& text);
QCheckBox* dlgCheck(const QString& label, bool value, std::function<void(bool)> onChange = {});

using KeyLabels = QList<QPair<QString, QString>>;
// A labelled drop-down over `items` in their order. It selects `value`, or the
// first key when `value` is none of them. The selected key is the item data.
QWidget* _drop(const QString& label, const KeyLabels& items, const QString& value, QComboBox** combo);
QString dropKey(const QComboBox* combo);

// The filled main button of a dialog (the default button).
QPushButton* filledButton(const QString& text, QWidget* parent = nullptr);
// Small button icons drawn in a given colour (the button's text colour), so they
// stay visible in the dark theme where the style's black media icons vanish.
enum class ButtonGlyph { Stop, Play, Check };
QIcon buttonGlyph(ButtonGlyph glyph, const QColor& color);
// The small red line under a dialog's fields that says what went wrong
// (object name "errorText"); the dialog sets its text and hides it when empty.
QLabel* dlgErrorLabel(QWidget* parent);
// Shows `text` in such a line (hidden when empty). A line that appears in an
// open dialog makes the window taller instead of squeezing the fields above it.
void setDlgError(QLabel* label, const QString& text);
// "取消" and the filled "保 存": rejecting closes the dialog; `onSave` runs on
// "保 存" (none: the dialog is accepted).
QWidget* cancelSaveButtons(QDialog* dialog, std::function<void()> onSave = {});
// A row of buttons at the right edge, in the order given on every platform
// (a button box would reorder them by the desktop's convention).
QWidget* buttonRow(const QList<QPushButton*>& buttons);

// "Consolas" where it exists, otherwise the system's fixed-pitch font.
QFont monospaceFont(qreal points);

// Shows "设置已保存" in the message bar for 4 seconds.
void dlgConfirmSaved(SnackBar* bar);

}  // namespace kovela
