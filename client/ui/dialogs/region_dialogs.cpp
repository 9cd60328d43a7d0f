/*
 * Builds the three dialogs of a region pick and hands each back unshown, so the caller decides
 * when to open it and reads the result. The confirm and anchor dialogs share one button row whose
 * buttons end them with accept or reject. The anchor dialog also reports through a string shared
 * with the caller, while the progress dialog has no buttons and has to be ended by code.
 */
#include "region_dialogs.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "constants.h"
#include "models/region_anchor.h"

namespace kovela {

namespace {

// An invalid colour, such as the QColor() passed for the body text, leaves the label in the
// theme's own colour. Without the check color.name() would turn it into a fixed black.
QLabel* coloredLabel(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (color.isValid()) label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// The roles do the work here: the box turns a click into accepted or rejected according to the
// role, and the platform style decides the order of the buttons on screen.
QDialogButtonBox* twoButtons(QDialog* dialog, const QString& secondary, const QString& primary) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* no = buttons->addButton(secondary, QDialogButtonBox::RejectRole);
    QPushButton* yes = buttons->addButton(primary, QDialogButtonBox::AcceptRole);
    no->setObjectName(QStringLiteral("secondaryButton"));
    yes->setObjectName(QStringLiteral("primaryButton"));
    // Enter triggers the primary button unless another button has the focus.
    yes->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Ignores Esc and the window's close button while the engine works.
class UndismissableDialog : public QDialog {
public:
    using QDialog::QDialog;
    // Esc and QDialog's close event both go through reject(), so an empty override stops both.
    // accept(), done() and deleting the dialog still work, and the code that opened it must use
    // one of them.
    void reject() override {}
};

}  // namespace

QDialog* regionConfirmDialog(QWidget* parent, const RegionConfirmContent& content) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("regionConfirmDialog"));
    dialog->setWindowTitle(content.title);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(content.title, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    layout->addWidget(title);
    auto* body = coloredLabel(content.body, QColor(), dialog);
    body->setObjectName(QStringLiteral("dialogBody"));
    layout->addWidget(body);
    for (const RegionNote& note : content.notes) layout->addWidget(coloredLabel(note.text, note.color, dialog));
    layout->addWidget(twoButtons(dialog, content.secondary, content.primary));
    dialog->setMinimumWidth(380);
    return dialog;
}

// The string is written as the user clicks, not on accept, so after a cancel it holds the last
// radio button chosen. The dialog's result tells whether to use it.
QDialog* anchorDialog(QWidget* parent, std::shared_ptr<QString> choice) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("anchorDialog"));
    dialog->setWindowTitle(QStringLiteral("选择区域定位方式"));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("选择区域定位方式"), dialog);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    layout->addWidget(title);
    auto* group = new QButtonGroup(dialog);
    *choice = QStringLiteral("lt_pct");
    for (const AnchorMode& mode : anchorModes()) {
        auto* radio = new QRadioButton(mode.label, dialog);
        radio->setObjectName(QStringLiteral("anchor_") + mode.value);
        // Checked before the signal is connected, so setting up the start value does not run the
        // handler.
        radio->setChecked(mode.value == *choice);
        group->addButton(radio);
        const QString value = mode.value;
        // The handler holds its own share of the string, which therefore lives at least as long as
        // the connection. Moving from one button to another fires toggled twice, off for the old
        // and on for the new; only the "on" call writes.
        QObject::connect(radio, &QRadioButton::toggled, dialog, [choice, value](bool on) {
            if (on) *choice = value;
        });
        layout->addWidget(radio);
        auto* explanation = new QLabel(mode.explanation, dialog);
        explanation->setWordWrap(true);
        explanation->setContentsMargins(24, 0, 0, 6);
        explanation->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(kColorPending)));
        layout->addWidget(explanation);
    }
    layout->addWidget(twoButtons(dialog, QStringLiteral("取消"), QStringLiteral("确定")));
    return dialog;
}

QDialog* regionProgressDialog(QWidget* parent) {
    auto* dialog = new UndismissableDialog(parent);
    dialog->setObjectName(QStringLiteral("regionProgressDialog"));
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    dialog->setModal(true);
    auto* layout = new QHBoxLayout(dialog);
    auto* spinner = new QProgressBar(dialog);
    // A range of 0 to 0 puts the bar into Qt's busy state, which moves without a known amount of
    // work.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(48);
    spinner->setTextVisible(false);
    layout->addWidget(spinner);
    layout->addWidget(new QLabel(QStringLiteral("正在识别框选内容…") + QLatin1Char('\n') +
                                     QStringLiteral("（矢量文本优先，转曲 PDF 会调用 OCR，可能需要十几秒）"),
                                 dialog));
    return dialog;
}

}  // namespace kovela

