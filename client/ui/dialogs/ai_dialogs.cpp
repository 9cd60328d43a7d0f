/*
 * Builds two dialogs: a read-only list of suspicious values and a field for pasting title-block
 * text. Neither opens itself; the caller runs it, and the button boxes turn clicks into accept or
 * reject. The list holds one row per issue in a scroll area, or a single centred line when there
 * are none, with an optional warning above either. Issue texts and the warning are shown as plain
 * text, so markup inside them stays literal.
 */
#include "ai_dialogs.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include "constants.h"
#include "dialog_blocks.h"

namespace kovela {

namespace {

// An orange warning triangle with an exclamation mark.
QPixmap warningIcon(int size, qreal dpr) {
    // The pixmap is sized in device pixels but painted in logical units: size 18 at a ratio of 2
    // gives 36 by 36 pixels, while the coordinates below still run from 0 to 18.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    // The corners stay off the edge to leave room for antialiasing: for size 18 they are (9, 1),
    // (17, 16) and (1, 16).
    triangle.moveTo(size / 2.0, 1);
    triangle.lineTo(size - 1, size - 2);
    triangle.lineTo(1, size - 2);
    triangle.closeSubpath();
    p.fillPath(triangle, QColor(QLatin1String(kColorLowConfidence)));
    // The pen scales with the icon: at size 18 it is 2 units wide, the bar runs from 6.84 to 11.16
    // and the dot sits at 13.68. The round cap is what makes the single point a round dot.
    p.setPen(QPen(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size / 2.0, size * 0.38), QPointF(size / 2.0, size * 0.62));
    p.drawPoint(QPointF(size / 2.0, size * 0.76));
    return pixmap;
}

// The pixel ratio comes from the caller because the row has no parent yet and so belongs to no
// window it could ask.
QWidget* issueRow(const AiIssue& issue, qreal dpr) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("issueRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 8, 4, 8);
    auto* icon = new QLabel(row);
    icon->setPixmap(warningIcon(18, dpr));
    icon->setAlignment(Qt::AlignTop);
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(issue.field + QStringLiteral("：") + issue.value, row);
    title->setObjectName(QStringLiteral("issueTitle"));
    // A QLabel guesses the format by default and would render a value that looks like HTML.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* reason = new QLabel(issue.reason, row);
    reason->setObjectName(QStringLiteral("issueReason"));
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(reason);
    // The stretch gives the texts the width left over by the icon, which their word wrap then
    // uses.
    h->addLayout(texts, 1);
    return row;
}

QFrame* thinLine() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

}  // namespace

QDialog* buildAiIssuesDialog(const QList<AiIssue>& issues, const QString& warning, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("aiIssuesDialog"));
    dialog->setWindowTitle(QStringLiteral("AI 校验结果"));
    dialog->resize(460, 300);
    auto* column = new QVBoxLayout(dialog);
    // A partial check must not read as a clean one.
    if (!warning.isEmpty()) {
        auto* partial = new QLabel(warning, dialog);
        partial->setObjectName(QStringLiteral("checkWarning"));
        partial->setTextFormat(Qt::PlainText);
        partial->setWordWrap(true);
        partial->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorWarning)));
        column->addWidget(partial);
    }
    // Independent of the warning: a partial check without findings shows both the warning and this
    // line.
    if (issues.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("未发现疑似错误"), dialog);
        none->setObjectName(QStringLiteral("noIssues"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
    } else {
        auto* scroll = new QScrollArea(dialog);
        // Lets the list follow the width of the scroll area, so that long texts wrap again when
        // the dialog is resized.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < issues.size(); ++i) {
            // A separator goes before each row but the first, so three issues get two lines.
            if (i > 0) rows->addWidget(thinLine());
            rows->addWidget(issueRow(issues[i], dialog->devicePixelRatioF()));
        }
        // Keeps a few rows together at the top instead of spreading them over the height.
        rows->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
    }
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = filledButton(QStringLiteral("知道了"));
    ok->setObjectName(QStringLiteral("okButton"));
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    // An accept-role button only makes the box emit accepted; this connection is what closes the
    // dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    column->addWidget(buttons);
    return dialog;
}

AiTemplatePasteDialog::AiTemplatePasteDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aiTemplateDialog"));
    setWindowTitle(QStringLiteral("AI 生成标题栏模板"));
    setMinimumWidth(480);
    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("粘贴图纸标题栏中的文字（每行一条），AI 将生成字段映射模板："), this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("titleTexts"));
    m_editor->setFont(monospaceFont(10));
    m_editor->setPlaceholderText(QStringLiteral("图号：ABC-001\n名称：支架\n材料：Q235\n数量：2"));
    // Measured after the font is set, since the height depends on it. Room for eight lines: with a
    // line spacing of 16, a document margin of 4, a frame of 1 and no contents margins, the height
    // is 128 + 8 + 2 = 138.
    const QFontMetrics metrics(m_editor->font());
    const QMargins margins = m_editor->contentsMargins();
    m_editor->setFixedHeight(metrics.lineSpacing() * 8 + int(m_editor->document()->documentMargin() * 2)
                             + m_editor->frameWidth() * 2 + margins.top() + margins.bottom());
    column->addWidget(m_editor);
    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* generate = filledButton(QStringLiteral("生成"));
    generate->setObjectName(QStringLiteral("generateButton"));
    generate->setDefault(false);  // Enter belongs to the text field
    buttons->addButton(generate, QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

// The text as typed, with its line breaks and without trimming. The generate button accepts an
// empty field too, so the caller can receive an empty string.
QString AiTemplatePasteDialog::text() const { return m_editor->toPlainText(); }

}  // namespace kovela
