/*
 * Edits the hot folder configuration and starts or stops the watching through the two engine
 * functions in HotFolderOps. start() takes a snapshot of the form with edited(), sends it to the
 * engine and stores it, and showHotfolderDialog() fills the next dialog from that stored copy.
 * Both actions are coroutines that can outlast the dialog, so they check a QPointer after waiting.
 * What they learn goes into m_watching and m_error, and redraw() has to follow each change to
 * bring the buttons and the error line in step.
 */
#include "hot_folder_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "dialog_blocks.h"
#include "services/config_manager.h"
#include "services/errors.h"
#include "services/prompter.h"

namespace kovela {

namespace {

// The first string of a pair is the stored key, the second the visible text. An unknown stored key
// selects the first entry, here "excel".
const KeyLabels kFormats = {{QStringLiteral("excel"), QStringLiteral("Excel")},
                            {QStringLiteral("csv"), QStringLiteral("CSV")},
                            {QStringLiteral("json"), QStringLiteral("JSON")},
                            {QStringLiteral("sqlite"), QStringLiteral("SQLite")}};
const KeyLabels kModes = {{QStringLiteral("attribute_block"), QStringLiteral("属性块解析")},
                          {QStringLiteral("region_text"), QStringLiteral("区域文本解析")}};

}  // namespace

HotFolderDialog::HotFolderDialog(const HotFolderConfig& c, HotFolderOps ops, Prompter* prompter, QWidget* parent)
    : QDialog(parent), m_ops(std::move(ops)) {
    setObjectName(QStringLiteral("hotFolderDialog"));
    setWindowTitle(QStringLiteral("热文件夹配置"));
    setMinimumWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    m_folder = namedEdit("folder", c.folder);
    column->addWidget(dlgDirField(m_folder, QStringLiteral("监听文件夹"), prompter));
    m_outputDir = namedEdit("outputDir", c.outputDir);
    column->addWidget(dlgDirField(m_outputDir, QStringLiteral("结果输出目录（空=监听目录）"), prompter));
    m_successDir = namedEdit("successDir", c.successDir);
    column->addWidget(dlgDirField(m_successDir, QStringLiteral("成功后移动到（空=不移动）"), prompter));
    m_failDir = namedEdit("failDir", c.failDir);
    column->addWidget(dlgDirField(m_failDir, QStringLiteral("失败移动到（空=不移动）"), prompter));
    column->addWidget(_drop(QStringLiteral("导出格式"), kFormats, c.exportFormat, &m_format));
    m_format->setObjectName(QStringLiteral("exportFormat"));
    column->addWidget(_drop(QStringLiteral("解析模式"), kModes, c.parsingMode, &m_mode));
    m_mode->setObjectName(QStringLiteral("parsingMode"));
    m_recursive = dlgCheck(QStringLiteral("递归监听子文件夹"), c.recursive);
    m_recursive->setObjectName(QStringLiteral("recursive"));
    column->addWidget(m_recursive);
    m_enableBom = dlgCheck(QStringLiteral("启用 BOM 明细栏解析"), c.enableBom);
    m_enableBom->setObjectName(QStringLiteral("enableBom"));
    column->addWidget(m_enableBom);
    m_errorLabel = dlgErrorLabel(this);
    column->addWidget(m_errorLabel);
    column->addStretch(1);

    auto* stopButton = m_stop = new QPushButton(QStringLiteral("停止监听"));
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setFlat(true);
    auto* close = new QPushButton(QStringLiteral("关 闭"));
    close->setObjectName(QStringLiteral("closeButton"));
    // Created without text: redraw() sets its label, icon and enabled state.
    m_main = filledButton(QString());
    m_main->setObjectName(QStringLiteral("startButton"));
    // The returned task is dropped and the coroutine runs on by itself, so an exception that
    // escaped it would reach no one here; start() and stop() turn engine errors into m_error
    // instead.
    connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
    // Closing does not call stop(), and edits made since the last start() are not stored.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_main, &QPushButton::clicked, this, [this] { start(); });
    column->addWidget(buttonRow({stopButton, close, m_main}));
    // Has to come last, because redraw() uses m_stop, m_main and m_errorLabel.
    redraw();
}

HotFolderConfig HotFolderDialog::edited() const {
    HotFolderConfig c;
    c.folder = m_folder->text().trimmed();
    c.recursive = m_recursive->isChecked();
    c.outputDir = m_outputDir->text().trimmed();
    c.successDir = m_successDir->text().trimmed();
    c.failDir = m_failDir->text().trimmed();
    c.exportFormat = dropKey(m_format);
    c.enableBom = m_enableBom->isChecked();
    c.parsingMode = dropKey(m_mode);
    return c;
}

// m_main is the last created of the widgets redraw() touches, so testing it alone also covers
// m_stop and m_errorLabel.
void HotFolderDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The glyphs follow the theme; a palette may arrive while the dialog is still being built.
    if (event->type() == QEvent::PaletteChange && m_main) redraw();
}

void HotFolderDialog::redraw() {
    // The stop button looks the same in both states and is never disabled here, so stop() can be
    // called even when m_watching is false.
    m_stop->setIcon(buttonGlyph(ButtonGlyph::Stop, palette().color(QPalette::ButtonText)));
    m_main->setText(m_watching ? QStringLiteral("监听中") : QStringLiteral("启动监听"));
    // Drawn in the filled button's own text colour (white on the accent, the
    // button text when disabled), never the style's black media glyphs.
    const QColor glyph = m_watching ? palette().color(QPalette::ButtonText) : palette().color(QPalette::HighlightedText);
    m_main->setIcon(buttonGlyph(m_watching ? ButtonGlyph::Check : ButtonGlyph::Play, glyph));
    // Disabled while watching, so a second start has to wait for a successful stop().
    m_main->setEnabled(!m_watching);
    setDlgError(m_errorLabel, m_error);
}

QCoro::Task<> HotFolderDialog::start() {
    // Turns null if the dialog is destroyed during a wait; after each co_await it has to be tested
    // before any member is used.
    QPointer<HotFolderDialog> self(this);
    // A folder of blanks only counts as empty. The engine is not asked and nothing is stored.
    if (m_folder->text().trimmed().isEmpty()) {
        m_error = QStringLiteral("请填写监听文件夹");
        redraw();
        co_return;
    }
    // Taken before the wait, so the configuration stored below is the one the engine was sent,
    // even if the user types meanwhile.
    const HotFolderConfig config = edited();
    QString failure;
    try {
        const OpResult reply = co_await m_ops.start(config);
        // Leaving here also skips the store below.
        if (!self) co_return;
        m_watching = reply.success;
        m_error = reply.success ? QString() : reply.error.value_or(QStringLiteral("启动失败"));
        redraw();
        // Stored whether or not the engine took it: the next opening shows what was last tried.
        ConfigManager::instance().config.hotfolderCfg = config.toJson();
        co_await ConfigManager::instance().save();
    } catch (const std::exception& e) {
        // The namespace is spelled out because the member errorText() hides the free function of
        // that name. The handler only records the text; members are touched after the check of
        // `self` below.
        failure = QStringLiteral("启动失败：") + kovela::errorText(e);
    }
    if (!self || failure.isEmpty()) co_return;
    m_error = failure;
    redraw();
}

// The engine's stop gives no reply to read, so returning without an exception counts as success.
// After a failure m_watching keeps its value and the main button does not change.
QCoro::Task<> HotFolderDialog::stop() {
    QPointer<HotFolderDialog> self(this);
    QString failure;
    try {
        co_await m_ops.stop();
    } catch (const std::exception& e) {
        failure = QStringLiteral("停止失败：") + kovela::errorText(e);
    }
    if (!self) co_return;
    if (failure.isEmpty()) m_watching = false;
    // Empty after a success, which also clears an error left by an earlier action.
    m_error = failure;
    redraw();
}

QCoro::Task<> showHotfolderDialog(Prompter* prompter, HotFolderOps ops) {
    auto* dialog = new HotFolderDialog(HotFolderConfig::fromStored(ConfigManager::instance().config.hotfolderCfg),
                                       std::move(ops), prompter);
    // The result is ignored, because start() has already stored what was tried.
    co_await prompter->run(dialog);
}

}  // namespace kovela
