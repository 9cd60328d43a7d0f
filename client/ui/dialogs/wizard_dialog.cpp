/*
 * Shows the beginner's guide one step at a time and can hand over to the sample demonstration. The
 * constructor builds one set of widgets, and showStep() refills them from the fixed step list
 * whenever the position changes. That list also decides how many dots there are and where the last
 * step lies. The demo button only records the choice and closes the dialog; showWizardDialog()
 * reads the choice as the dialog finishes and runs the demo afterwards.
 */
#include "wizard_dialog.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "dialog_blocks.h"
#include "services/prompter.h"

namespace kovela {

namespace {

// Width and height of a step dot in pixels; showStep() uses half of it as the corner radius, 8 / 2
// = 4, which makes the square a circle.
constexpr int kDot = 8;

// Runs parallel to steps(): showStep() indexes both with m_step, so a step added there needs an
// icon at the same position here, or the lookup reads past the end of this array.
const QStyle::StandardPixmap kStepIcons[] = {
    QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogInfoView,
    QStyle::SP_MediaPlay,           QStyle::SP_FileDialogContentsView, QStyle::SP_DialogSaveButton,
    QStyle::SP_MessageBoxInformation,
};

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// list must not be empty, because showStep() clamps to size - 1. Bodies are shown as plain text:
// the line breaks and "·" bullets appear as typed, and markup would too.
const QList<WizardStep>& WizardDialog::steps() {
    static const QList<WizardStep> s = {
        {QStringLiteral("① 添加图纸"),
         QStringLiteral("点菜单「文件 → 添加文件 / 添加文件夹」，或把 DXF / DWG / PDF 直接拖入窗口；也可在资源管理器中右键图纸选「CADKovela解析」（设置菜单可注册右键菜单）。\n\n"
                        "· 添加文件夹默认递归包含子文件夹（全局设置 → 解析）\n"
                        "· 文件列表自动记忆，重启软件后无需重新添加\n"
                        "· DWG 经 ODA FileConverter 自动转 DXF（全局设置 → ODA，未配置时自动检测）")},
        {QStringLiteral("② 认识模板（可选）"),
         QStringLiteral("不建模板也能用：系统默认自动检测标题栏与 BOM 明细，开箱即用。\n\n"
                        "图纸版式固定时建模板可又准又快：「模板」菜单提供 DXF 标题栏 / DXF BOM / PDF 标题栏 / PDF BOM 四类模板与同义词库，均支持在预览图中框选区域一键生成；「选择任务模板」可勾选多个并按优先级自动回退。")},
        {QStringLiteral("③ 解析设置"),
         QStringLiteral("· 勾选「启用 BOM 明细栏解析」提取图纸表格明细\n"
                        "· 全局设置：损坏文件策略、OCR 缩放系数（2.0 推荐）、解析并发数、BOM 按文件分 Sheet 导出\n"
                        "· PDF BOM 模板支持「框选后实时解析」开关，大幅面图纸框选时可跳过实时预检")},
        {QStringLiteral("④ 开始解析"),
         QStringLiteral("点击底部「开始解析」。状态栏实时显示当前阶段：OCR 识别中（第N/M页）→ 提取表格明细中 → 导出 Excel 中 → 解析完成；日志面板可展开查看细节。\n\n"
                        "暂停 / 继续 / 停止、断点续跑（意外中断可恢复）、哈希缓存与并发加速。")},
        {QStringLiteral("⑤ 查看结果"),
         QStringLiteral("结果表列出图号、名称、材料等字段，以及置信度、解析日期、解析耗时、使用模板、失败原因与源文件路径。\n\n"
                        "· 点击行 → 预览图高亮定位来源位置\n"
                        "· 双击行 → 用系统默认程序打开源文件\n"
                        "· 「任务 → 校验数据」复查，AI 校验进一步核对")},
        {QStringLiteral("⑥ 导出结果"),
         QStringLiteral("「导出」菜单：Excel / CSV / JSON / SQLite / 拆分导出 Excel，或按自有 Excel 模板导出（支持参考单价与估算金额报价列）。\n\n"
                        "BOM 明细可与主表合并导出，也可勾选「按文件分 Sheet」让每个文件独立工作表、表头互不混合。手动导出按「当前设置」执行，任务完成自动导出按提交时设置执行。")},
        {QStringLiteral("⑦ 更多能力与数据安全"),
         QStringLiteral("· 热文件夹监听：文件夹进来图纸自动解析\n"
                        "· 任务完成后动作、台账导入、局域网共享模板库\n"
                        "· 「帮助 → 导出诊断包」一键打包日志，便于反馈问题\n\n"
                        "仅 AI 功能需要联网；图纸解析、OCR 与导出全部在本机完成，数据不会离开您的电脑。")},
    };
    return s;
}

WizardDialog::WizardDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("wizardDialog"));
    setWindowTitle(QStringLiteral("新手向导"));
    resize(540, 400);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    m_icon = new QLabel(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_title->setFont(bold);
    head->addWidget(m_icon);
    head->addWidget(m_title, 1);
    column->addLayout(head);
    auto* scroll = new QScrollArea(this);
    // The label follows the viewport's width, so its text wraps there and a long step scrolls
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QLabel;
    m_body->setObjectName(QStringLiteral("stepBody"));
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label was created without a parent; setWidget() hands it to the scroll area, which then
    // owns it.
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    auto* dots = new QHBoxLayout;
    dots->addStretch(1);
    for (qsizetype i = 0; i < steps().size(); ++i) {
        auto* dot = new QLabel(this);
        dot->setObjectName(QStringLiteral("stepDot"));
        dot->setFixedSize(kDot, kDot);
        m_dots << dot;
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    column->addLayout(dots);

    auto* buttons = new QHBoxLayout;
    m_demoButton = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("样例演示"), this);
    m_demoButton->setObjectName(QStringLiteral("demoButton"));
    // Push buttons inside a QDialog are auto-default unless told otherwise, so without this Enter
    // could start the demo; the previous button is treated likewise.
    m_demoButton->setAutoDefault(false);
    m_prevButton = new QPushButton(QStringLiteral("上一步"), this);
    m_prevButton->setObjectName(QStringLiteral("prevButton"));
    m_prevButton->setAutoDefault(false);
    // Created without text because showStep() sets the label for each step.
    m_nextButton = filledButton(QString(), this);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    buttons->addWidget(m_demoButton);
    buttons->addStretch(1);
    buttons->addWidget(m_prevButton);
    buttons->addWidget(m_nextButton);
    column->addLayout(buttons);

    connect(m_demoButton, &QPushButton::clicked, this, [this] {
        // Set before accept(), which emits finished() at once; showWizardDialog() reads the flag
        // in that signal's handler.
        m_demo = true;
        accept();
    });
    connect(m_prevButton, &QPushButton::clicked, this, [this] { showStep(m_step - 1); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        if (m_step + 1 >= steps().size()) accept();
        else showStep(m_step + 1);
    });
    // Has to stay last: showStep() writes to the labels, the dots and both navigation buttons.
    showStep(0);
}

QString WizardDialog::shownTitle() const { return m_title->text(); }

void WizardDialog::showStep(int step) {
    // Clamping keeps the index valid for the step list whatever is asked for: with seven steps, -1
    // becomes 0 and 7 becomes 6.
    m_step = std::clamp(step, 0, int(steps().size()) - 1);
    const WizardStep& s = steps()[m_step];
    m_icon->setPixmap(style()->standardIcon(kStepIcons[m_step]).pixmap(28, 28));
    m_title->setText(s.title);
    m_body->setText(s.body);
    for (qsizetype i = 0; i < m_dots.size(); ++i) {
        const QString colour = i == m_step ? QStringLiteral("palette(highlight)") : QStringLiteral("#BDBDBD");
        m_dots[i]->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(colour).arg(kDot / 2));
    }
    m_prevButton->setEnabled(m_step > 0);
    // With seven steps, index 5 gives 6 >= 7, false, so "下一步"; index 6 gives 7 >= 7, so "完 成". The
    // click handler makes the same test to choose between advancing and accept(), so the two must
    // change together.
    m_nextButton->setText(m_step + 1 >= steps().size() ? QStringLiteral("完 成") : QStringLiteral("下一步"));
}

// `runSampleDemo` is taken by value so that it lives in this coroutine's frame, keeping a lambda's
// captures alive while its task is awaited.
QCoro::Task<> showWizardDialog(Prompter* prompter, std::function<QCoro::Task<>()> runSampleDemo) {
    auto* dialog = new WizardDialog;
    bool demo = false;
    // The choice is copied out while the dialog still exists, since it is gone once run() returns.
    // `demo` may be captured by reference because it sits in the coroutine frame, which outlasts
    // the wait. Closing with Escape also emits finished() and leaves it false.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &demo] { demo = dialog->demoChosen(); });
    co_await prompter->run(dialog);  // deletes the dialog
    // Runs after the guide has closed. An empty function is allowed and skipped; calling it would
    // throw std::bad_function_call.
    if (demo && runSampleDemo) co_await runSampleDemo();
}

}  // namespace kovela
