/*
 * Draws the parsing settings box and passes its clicks on through std::function members; each is
 * tested before the call, so a control whose callback is unset does nothing. What is shown comes
 * in through refresh(), which fills the summary link from the text kept by setSummary() and the
 * check box from MainState. It runs at construction, on enableBomChanged and on a new summary.
 */
#include "settings_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "constants.h"
#include "ui/main_state.h"

namespace kovela {

SettingsPanel::SettingsPanel(MainState* state, QWidget* parent) : QFrame(parent), m_state(state) {
    setObjectName(QStringLiteral("settingsPanel"));
    // The rounded outline is painted, not set by a style sheet: a style sheet
    // freezes the palette its texts got and they miss a theme switch.
    setFrameShape(QFrame::NoFrame);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 8, 12, 8);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    auto* caption = new QLabel(QStringLiteral("<b>解析设置</b>"), this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("templateSummary"));
    m_summary->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_summary->setCursor(Qt::PointingHandCursor);
    connect(m_summary, &QLabel::linkActivated, this, [this] { if (onChooseTemplates) onChooseTemplates(); });
    top->addWidget(icon);
    top->addWidget(caption);
    top->addStretch(1);
    top->addWidget(m_summary);
    v->addLayout(top);
    m_bom = new QCheckBox(QStringLiteral("启用 BOM 明细栏解析"), this);
    m_bom->setObjectName(QStringLiteral("enableBom"));
    // clicked, not toggled: toggled would also fire for the setChecked() in refresh() and report a
    // change of the state as if the user had made it.
    connect(m_bom, &QCheckBox::clicked, this, [this](bool on) { if (onEnableBom) onEnableBom(on); });
    auto* second = new QHBoxLayout;
    second->addWidget(m_bom);
    second->addStretch(1);
    auto* wizard = new QPushButton(QStringLiteral("新手向导"), this);
    wizard->setObjectName(QStringLiteral("wizardButton"));
    wizard->setFlat(true);
    wizard->setCursor(Qt::PointingHandCursor);
    // A small button: the row keeps the check box's height.
    wizard->setStyleSheet(QStringLiteral("QPushButton { padding: 0 6px; color: palette(link); }"));
    wizard->setFixedHeight(m_bom->sizeHint().height());
    connect(wizard, &QPushButton::clicked, this, [this] { if (onWizard) onWizard(); });
    second->addWidget(wizard);
    v->addLayout(second);
    connect(state, &MainState::enableBomChanged, this, &SettingsPanel::refresh);
    // Last, because refresh() writes to both m_summary and m_bom.
    refresh();
}

void SettingsPanel::setSummary(const QString& text) {
    m_summaryText = text;
    refresh();
}

// The label shows rich text, so the summary is escaped: a "<" in it would otherwise start a tag.
// The "#" target only makes the label emit linkActivated.
void SettingsPanel::refresh() {
    const QString& text = m_summaryText;
    if (text.isEmpty())
        m_summary->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:none\">选择任务模板...</a>").arg(QLatin1String(kColorPending)));
    else
        m_summary->setText(QStringLiteral("<a href=\"#\" style=\"text-decoration:none\">%1</a>").arg(text.toHtmlEscaped()));
    m_bom->setChecked(m_state->enableBom);
}

void SettingsPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its path, so the path lies half a pixel inside: at a width of
    // 200 it runs at 0.5 and 199.5 and fills pixels 0 and 199.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace kovela
