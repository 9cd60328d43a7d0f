/*
 * Builds a tabbed form from a configuration, checks its numbers when the user saves, and carries
 * the values back. The constructor fills the controls once; from then on they alone hold the
 * edits. The save button runs rangeProblem() and accepts the dialog only when that returns an
 * empty text. Acceptance makes applyTo() copy the controls into the live configuration, which
 * showGlobalSettingsDialog() then writes out. Check and copy parse the numbers separately with the
 * same helpers, so their fall-backs have to agree.
 */
#include "global_settings_dialog.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>

#include "dialog_blocks.h"
#include "services/config_manager.h"
#include "services/errors.h"
#include "services/prompter.h"

namespace kovela {

namespace {

// In these lists the first string is the key kept in the configuration, the second the text the
// user sees. The order matters: a stored key that is not listed selects the first entry, so an
// unknown theme opens as "light" and becomes "light" on saving.
const KeyLabels kThemes = {{QStringLiteral("light"), QStringLiteral("浅色")}, {QStringLiteral("dark"), QStringLiteral("深色")}};
const KeyLabels kCorruptedPolicies = {{QStringLiteral("warn"), QStringLiteral("告警并跳过")},
                                      {QStringLiteral("skip"), QStringLiteral("静默跳过")},
                                      {QStringLiteral("error"), QStringLiteral("中断任务")}};
const KeyLabels kOdaVersions = {{QStringLiteral("ACAD2018"), QStringLiteral("AutoCAD 2018")},
                                {QStringLiteral("ACAD2013"), QStringLiteral("AutoCAD 2013")},
                                {QStringLiteral("ACAD2000"), QStringLiteral("AutoCAD 2000")}};

// One tab: a scrolling column of controls.
QVBoxLayout* addPage(QTabWidget* tabs, const QString& title) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Controls follow the dialog's width; only a column taller than the dialog scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    // QScrollArea needs the layout to be on `content` before this call, or the content may stay
    // invisible. The scroll area now owns `content`, and addTab() hands the scroll area to the tab
    // widget.
    scroll->setWidget(content);
    tabs->addTab(scroll, title);
    return column;
}

}  // namespace

// The shortest form has no point for whole numbers, so 2 gives "2" and gets ".0" added, while
// "1.5" stays as it is. An exponent is left alone because "1e+20.0" would not read back; the "n"
// test does the same for "nan" and "inf".
QString GlobalSettingsDialog::scaleText(double scale) {
    QString text = QString::number(scale, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("n")))
        text += QStringLiteral(".0");
    return text;
}

// The whole trimmed text has to be one decimal integer that fits 64 bits: " 30 " gives 30, while
// an empty text, "12.5", "30s" or an overflowing number gives the fall-back.
qint64 GlobalSettingsDialog::integerOr(const QString& text, qint64 fallback) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? v : fallback;
}

double GlobalSettingsDialog::realOr(const QString& text, double fallback) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers, but are none: they get the fall-back too.
    return ok && std::isfinite(v) ? v : fallback;
}

// Reports only the first misfit in table order. Text that is not a number is no misfit: it is
// replaced by the fall-back, so "abc" as the timeout passes as 120, and applyTo() later stores
// 120.
QString GlobalSettingsDialog::rangeProblem() const {
    // The engine refuses a task with any of these outside its range; refused
    // here, the bad value is never stored.
    struct Range {
        QLineEdit* edit;
        const char* label;
        double lo, hi, fallback;
        // Selects both the parser for the text and the way the limits are printed.
        bool integer;
    };
    // Each fall-back has to lie within its own limits and equal the one applyTo() uses for that
    // field; otherwise the value checked here would differ from the value stored.
    const Range ranges[] = {
        {m_odaTimeout, "转换超时（秒）", 1, 3600, 120, true},
        {m_odaRetries, "失败重试次数", 0, 10, 1, true},
        {m_concurrency, "解析并发数", 1, 16, 1, true},
        {m_ocrScale, "OCR 图片缩放系数", 0.5, 8, 2.0, false},
    };
    for (const Range& r : ranges) {
        const double v = r.integer ? double(integerOr(r.edit->text(), qint64(r.fallback))) : realOr(r.edit->text(), r.fallback);
        // Both limits are themselves allowed: a timeout of 3600 passes, 3601 does not.
        if (v < r.lo || v > r.hi) {
            const auto text = [&](double x) { return r.integer ? QString::number(qint64(x)) : QString::number(x); };
            // A timeout of "0" is below 1 and gives "转换超时（秒）应在 1 到 3600 之间".
            return QString::fromUtf8(r.label) + QStringLiteral("应在 ") + text(r.lo) + QStringLiteral(" 到 ") + text(r.hi)
                   + QStringLiteral(" 之间");
        }
    }
    return {};
}

GlobalSettingsDialog::GlobalSettingsDialog(const AppConfig& c, Prompter* prompter, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("globalSettingsDialog"));
    setWindowTitle(QStringLiteral("全局设置"));
    resize(600, 440);
    auto* outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->tabBar()->setUsesScrollButtons(true);
    m_tabs->tabBar()->setExpanding(false);
    outer->addWidget(m_tabs, 1);

    QVBoxLayout* look = addPage(m_tabs, QStringLiteral("界面"));
    // The combo box comes back through the last argument, so its object name can be set only after
    // this call.
    look->addWidget(_drop(QStringLiteral("主题"), kThemes, c.themeMode, &m_theme));
    m_theme->setObjectName(QStringLiteral("themeMode"));
    m_autoExpandLog = dlgCheck(QStringLiteral("出错时自动展开日志面板"), c.autoExpandLogOnError);
    look->addWidget(m_autoExpandLog);
    // The stretch takes the spare height, so the controls stay together at the top; each page ends
    // with one.
    look->addStretch(1);

    QVBoxLayout* parsing = addPage(m_tabs, QStringLiteral("解析"));
    m_defaultSavePath = namedEdit("defaultSavePath", c.defaultSavePath);
    parsing->addWidget(dlgDirField(m_defaultSavePath, QStringLiteral("默认输出目录"), prompter));
    m_recursiveScan = dlgCheck(QStringLiteral("递归遍历子文件夹"), c.recursiveScan);
    parsing->addWidget(m_recursiveScan);
    parsing->addWidget(_drop(QStringLiteral("损坏文件处理策略"), kCorruptedPolicies, c.corruptedPolicy, &m_corruptedPolicy));
    m_corruptedPolicy->setObjectName(QStringLiteral("corruptedPolicy"));
    m_bomPerFileSheet = dlgCheck(QStringLiteral("导出时 BOM 每个文件结果存放到一个独立 Sheet 工作表"), c.bomPerFileSheet);
    parsing->addWidget(m_bomPerFileSheet);
    parsing->addStretch(1);

    QVBoxLayout* oda = addPage(m_tabs, QStringLiteral("ODA"));
    m_odaPath = namedEdit("odaPath", c.odaPath);
    oda->addWidget(dlgFileField(m_odaPath, QStringLiteral("ODA FileConverter 路径"), {QStringLiteral("exe")}, prompter));
    oda->addWidget(_drop(QStringLiteral("目标 DXF 版本"), kOdaVersions, c.odaVersion, &m_odaVersion));
    m_odaVersion->setObjectName(QStringLiteral("odaVersion"));
    m_odaTimeout = namedEdit("odaTimeout", QString::number(c.odaTimeout));
    oda->addWidget(dlgNumField(m_odaTimeout, QStringLiteral("转换超时（秒）")));
    m_odaRetries = namedEdit("odaRetries", QString::number(c.odaRetries));
    oda->addWidget(dlgNumField(m_odaRetries, QStringLiteral("失败重试次数")));
    oda->addStretch(1);

    QVBoxLayout* ocr = addPage(m_tabs, QStringLiteral("OCR"));
    m_ocrScale = namedEdit("ocrScale", scaleText(c.ocrScale));
    ocr->addWidget(dlgNumField(m_ocrScale, QStringLiteral("OCR 图片缩放系数（2.0 推荐）")));
    m_ocrLang = namedEdit("ocrLang", c.ocrLang);
    ocr->addWidget(dlgField(m_ocrLang, QStringLiteral("OCR 语言字库"), QStringLiteral("chi_sim+eng")));
    m_ocrDenoise = dlgCheck(QStringLiteral("启用降噪预处理"), c.ocrDenoise);
    ocr->addWidget(m_ocrDenoise);
    m_ocrAutoCleanup = dlgCheck(QStringLiteral("任务完成后自动清理 OCR 临时文件"), c.ocrAutoCleanup);
    ocr->addWidget(m_ocrAutoCleanup);
    ocr->addStretch(1);

    QVBoxLayout* advanced = addPage(m_tabs, QStringLiteral("高级"));
    m_concurrency = namedEdit("concurrency", QString::number(c.concurrency));
    advanced->addWidget(dlgNumField(m_concurrency, QStringLiteral("解析并发数")));
    m_hashCache = dlgCheck(QStringLiteral("哈希缓存（跳过未修改文件）"), c.hashCache);
    advanced->addWidget(m_hashCache);
    advanced->addStretch(1);

    m_tabs->setCurrentIndex(0);
    m_error = dlgErrorLabel(this);
    outer->addWidget(m_error);
    // The error line is set on every click, even with an empty text, which clears the message of
    // an earlier attempt. While a problem remains, accept() is not called and the live
    // configuration stays untouched.
    outer->addWidget(cancelSaveButtons(this, [this] {
        const QString problem = rangeProblem();
        setDlgError(m_error, problem);
        if (problem.isEmpty()) accept();
    }));
}

// Only keys with a control here are written; others, such as hotfolderCfg, keep what `c` already
// holds. Call it after rangeProblem() has come back empty, since an out-of-range number would be
// copied as it is.
void GlobalSettingsDialog::applyTo(AppConfig& c) const {
    c.themeMode = dropKey(m_theme).trimmed();
    c.defaultSavePath = m_defaultSavePath->text().trimmed();
    c.corruptedPolicy = dropKey(m_corruptedPolicy).trimmed();
    c.odaPath = m_odaPath->text().trimmed();
    c.odaVersion = dropKey(m_odaVersion).trimmed();
    c.ocrLang = m_ocrLang->text().trimmed();
    c.autoExpandLogOnError = m_autoExpandLog->isChecked();
    c.recursiveScan = m_recursiveScan->isChecked();
    c.bomPerFileSheet = m_bomPerFileSheet->isChecked();
    c.ocrDenoise = m_ocrDenoise->isChecked();
    c.ocrAutoCleanup = m_ocrAutoCleanup->isChecked();
    c.hashCache = m_hashCache->isChecked();
    c.odaTimeout = integerOr(m_odaTimeout->text(), 120);
    // An emptied field stores the fall-back 1, not 0; to get no retries the user has to type "0".
    c.odaRetries = integerOr(m_odaRetries->text(), 1);
    c.concurrency = integerOr(m_concurrency->text(), 1);
    c.ocrScale = realOr(m_ocrScale->text(), 2.0);
}

// `confirmSaved` is taken by value because it is called after two suspensions, when the caller's
// own object may be gone.
QCoro::Task<> showGlobalSettingsDialog(Prompter* prompter, std::function<void()> confirmSaved) {
    ConfigManager& manager = ConfigManager::instance();
    auto* dialog = new GlobalSettingsDialog(manager.config, prompter);
    // The dialog is gone once run() answers: its values go into the live
    // configuration as it closes (only the edited keys: a task may have changed others meanwhile).
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog] { dialog->applyTo(ConfigManager::instance().config); });
    const int result = co_await prompter->run(dialog);
    // On any other result `accepted` was not emitted, so nothing was copied and there is nothing
    // to save or confirm.
    if (result != QDialog::Accepted) co_return;
    try {
        co_await manager.save();
        // Reached only when save() did not throw. The test is needed because calling an empty
        // std::function throws, and the handler below would report that as a failed save.
        if (confirmSaved) confirmSaved();
    } catch (const std::exception& e) {
        // Nothing is shown to the user; the values stay in the configuration held in memory.
        std::fprintf(stderr, "[全局设置保存失败] %s\n[全局设置保存堆栈] %s\n", errorText(e).toLocal8Bit().constData(),
                     "showGlobalSettingsDialog → ConfigManager::save");
    }
}

}  // namespace kovela
