/*
 * Builds the usage guide, a short notice and the about box as QDialog trees and returns them
 * without showing them, so running a dialog, and deleting one built with a null parent, is up to
 * the caller. Text passes through plainLabel(), which keeps markup literal; only the website line
 * of the about box is rich text. Each dialog ends with the row from closeButton(), which accepts
 * the dialog. The guide's text lives in one static list that buildUsageGuide() turns into widgets,
 * section by section.
 */
#include "help_dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "constants.h"
#include "dialog_blocks.h"
#include "services/desktop.h"

namespace kovela {

namespace {

// Fixes the format to plain text because QLabel guesses by default: a text such as "<b>x</b>"
// would otherwise be drawn as bold x. This matters most for buildNoticeDialog(), whose text comes
// from its caller.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Lets the user copy from the label, for instance the download address in the guide, which is
    // not a clickable link in plain text.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Returns a button box with a single button; the caller adds it to the dialog's layout.
QDialogButtonBox* closeButton(QDialog* dialog, const QString& text) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* button = filledButton(text);
    button->setObjectName(QStringLiteral("closeButton"));
    // The box takes ownership of the button, and the accept role makes a click emit accepted(), so
    // the button needs no connection of its own.
    buttons->addButton(button, QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    return buttons;
}

// Lays out one heading with its lines below. The returned widget has no parent; the layout it is
// added to adopts it, so a caller must not drop the result.
QWidget* sectionWidget(const HelpSection& section) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("helpSection"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(3);
    auto* title = plainLabel(section.title, box);
    title->setObjectName(QStringLiteral("sectionTitle"));
    // Changing a copy of the label's font keeps its family and size and alters only the weight.
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    for (const QString& line : section.lines) {
        auto* label = plainLabel(line, box);
        label->setObjectName(QStringLiteral("sectionLine"));
        // The left margin indents the lines under their heading.
        label->setContentsMargins(12, 0, 0, 0);
        column->addWidget(label);
    }
    return box;
}

}  // namespace

// The list is built on the first call, which is also when kOdaPublisherUrl is joined into its
// line. Later calls return the same object, so the reference stays valid until the program ends.
const QList<HelpSection>& usageGuideSections() {
    static const QList<HelpSection> sections = {
        {QStringLiteral("快速上手"),
         {QStringLiteral("1. 添加 DXF / DWG / PDF 图纸：菜单「文件」、拖入窗口、资源管理器右键菜单均可，添加文件夹递归包含子文件夹；文件列表自动记忆"),
          QStringLiteral("2. 按需勾选「启用 BOM 明细栏解析」"),
          QStringLiteral("3. 点「开始解析」，状态栏实时显示阶段与页级进度，日志面板可展开"),
          QStringLiteral("4. 结果表点击行在预览中高亮定位，双击行用系统程序打开源文件"),
          QStringLiteral("5. 「导出」菜单选择格式导出")}},
        {QStringLiteral("支持的图纸格式"),
         {QStringLiteral("· DXF：原生解析，标题栏支持属性块与区域文本，无属性块图纸自动回退全图匹配"),
          QStringLiteral("· DWG：经 ODA FileConverter 自动转 DXF（全局设置→ODA 可配置路径/版本/超时，未配置时自动检测）"),
          QStringLiteral("· PDF：矢量文本优先直接提取；乱码、文字转曲、扫描件自动降级本地 OCR（PaddleOCR 引擎，无需联网）")}},
        {QStringLiteral("模板系统（可选，版式固定时更准更快）"),
         {QStringLiteral("· 四类模板：DXF 标题栏 / DXF BOM / PDF 标题栏 / PDF BOM，均可在预览图中框选区域一键生成"),
          QStringLiteral("· 「选择任务模板」支持多选并按优先级自动回退，结果表显示实际使用的模板名"),
          QStringLiteral("· DXF 标题栏默认系统算法优先、模板兜底；PDF 标题栏模板控制 OCR 扫描区域，更快更准"),
          QStringLiteral("· 同义词库扩展字段叫法识别；局域网共享模板库团队共用；AI 生成标题栏模板")}},
        {QStringLiteral("解析与任务管理"),
         {QStringLiteral("· 状态栏动态显示：OCR 识别中（第N/M页）→ 提取表格明细中 → 导出 Excel 中 → 解析完成"),
          QStringLiteral("· 暂停 / 继续 / 停止；断点续跑恢复未完成任务；「校验数据」复查字段"),
          QStringLiteral("· 解析并发数（全局设置→高级）：PDF OCR 为 CPU 密集，默认串行，多核机器可调大")}},
        {QStringLiteral("BOM 明细提取"),
         {QStringLiteral("· 无模板自动搜索 BOM 表头；支持无表头表格自动分栏并按内容特征命名"),
          QStringLiteral("· 钢筋符号 Φ 自动还原（如 440→4Φ40、10@100→Φ10@100）、材料字典归一、无关字段自动过滤"),
          QStringLiteral("· 导出可勾选「按文件分 Sheet」，每个文件独立工作表、表头互不混合")}},
        {QStringLiteral("结果导出"),
         {QStringLiteral("· 格式：Excel / CSV / JSON / SQLite / 拆分导出 Excel（按字段拆分为多个文件）"),
          QStringLiteral("· 按自有 Excel 模板导出：套用贵司表格样式，支持「参考单价 + 估算金额」报价列"),
          QStringLiteral("· 每条记录含解析日期、解析耗时、置信度、使用模板、失败原因、源文件路径"),
          QStringLiteral("· 手动导出按「当前设置」执行；任务完成自动导出按提交任务时的设置执行")}},
        {QStringLiteral("更多能力"),
         {QStringLiteral("· 热文件夹监听：监视文件夹，图纸进来自动解析"),
          QStringLiteral("· 任务完成后动作：解析完成自动移动/归类文件"),
          QStringLiteral("· 台账导入：从 Excel 清单批量导入图纸路径"),
          QStringLiteral("· AI 功能：配置 API 后可 AI 校验当前结果、AI 生成标题栏模板")}},
        {QStringLiteral("数据安全"),
         {QStringLiteral("· 仅 AI 功能需要联网；图纸解析、OCR 与导出全部在本机完成，图纸数据不会离开本机")}},
        {QStringLiteral("常见问题"),
         {QStringLiteral("· DWG 提示需要 ODA → 全局设置→ODA 配置路径，或从 ") + kOdaPublisherUrl + QStringLiteral(" 下载安装"),
          QStringLiteral("· OCR 速度慢 → 适当调低 OCR 缩放系数（2.0 为精度与速度的推荐平衡），多核机器可加大并发数"),
          QStringLiteral("· 大幅面图纸 OCR 内存不足 → 启用系统虚拟内存（页面文件）后重启软件"),
          QStringLiteral("· 字段识别不准 → 用预览框选建模板 + 同义词库补充叫法"),
          QStringLiteral("· 遇到异常 → 「帮助 → 导出诊断包」把生成的 zip 发给技术支持")}},
    };
    return sections;
}

// Puts the sections in a scroll area and the close button below it, so the button stays visible at
// any scroll position.
QDialog* buildUsageGuide(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("usageGuide"));
    dialog->setWindowTitle(QStringLiteral("使用说明"));
    dialog->resize(560, 480);
    auto* column = new QVBoxLayout(dialog);
    auto* scroll = new QScrollArea(dialog);
    // Makes the content follow the width of the viewport, so the wrapped labels reflow when the
    // dialog is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setSpacing(8);
    for (const HelpSection& section : usageGuideSections()) sections->addWidget(sectionWidget(section));
    // Takes up spare height at the end, so the sections stay together at the top of a tall window.
    sections->addStretch(1);
    // The scroll area takes ownership of content here, and its layout must already be set by then
    // for the content to show.
    scroll->setWidget(content);
    // The stretch factor gives extra height to the scroll area and leaves the button row at its
    // natural height.
    column->addWidget(scroll, 1);
    column->addWidget(closeButton(dialog, QStringLiteral("知道了")));
    return dialog;
}

// Both strings are copied into the widgets, so they need not outlive the call. The text wraps, and
// no minimum width is set.
QDialog* buildNoticeDialog(const QString& title, const QString& text, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("noticeDialog"));
    dialog->setWindowTitle(title);
    auto* column = new QVBoxLayout(dialog);
    column->setSpacing(12);
    auto* label = plainLabel(text, dialog);
    label->setObjectName(QStringLiteral("noticeText"));
    column->addWidget(label);
    column->addWidget(closeButton(dialog, QStringLiteral("知道了")));
    return dialog;
}

QDialog* buildAboutBox(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("aboutBox"));
    dialog->setWindowTitle(QStringLiteral("关于"));
    dialog->setMinimumWidth(420);
    auto* column = new QVBoxLayout(dialog);
    column->setSpacing(10);
    auto* name = plainLabel(kWindowTitle, dialog);
    name->setObjectName(QStringLiteral("aboutName"));
    QFont bold = name->font();
    bold.setBold(true);
    // Scales relative to the current font: a 10 point label becomes 13 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name->setFont(bold);
    column->addWidget(name);
    auto* description = plainLabel(
        QStringLiteral("图纸数据提取软件：DXF 原生解析、DWG 经 ODA 转换、PDF 工程图纸本地 OCR，标题栏与 BOM 明细一键提取导出。"),
        dialog);
    description->setObjectName(QStringLiteral("aboutDescription"));
    column->addWidget(description);
    auto* site = new QLabel(dialog);
    site->setObjectName(QStringLiteral("aboutWebsite"));
    // The one argument fills both places of %1, the link target and the visible text. Escaping
    // turns "&" into "&amp;", so the address cannot break out of the attribute.
    site->setText(QStringLiteral("官网：<a href=\"%1\">%1</a>").arg(kWebsite.toHtmlEscaped()));
    // Links react to the mouse but are not opened by the label itself, so a click arrives as
    // linkActivated().
    site->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The dialog is the context object, so the connection ends when the dialog is destroyed.
    QObject::connect(site, &QLabel::linkActivated, dialog, [](const QString& url) { desktop::openInBrowser(url); });
    column->addWidget(site);
    column->addWidget(closeButton(dialog, QStringLiteral("关 闭")));
    return dialog;
}

}  // namespace kovela
