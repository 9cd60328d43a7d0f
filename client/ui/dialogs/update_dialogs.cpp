/*
 * Builds the dialogs around an update: the question that offers it, the bar shown while bytes
 * arrive, and a closing notice. The question turns an UpdateOffer into text lines and buttons
 * once, in its constructor, and answers through its result code: kUpdateClient, kUpdateEngine or
 * Rejected. The progress dialog and the notice have no buttons and ignore reject(), so whoever
 * shows them ends them with finish(). No download happens here; progress comes in through
 * setProgress().
 */
#include "update_dialogs.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "constants.h"
#include "dialog_blocks.h"

namespace kovela {

namespace {


// Plain text format keeps Qt from reading a changelog or folder path that looks like HTML as
// markup. Word wrap lets long text grow downward rather than widen the dialog. `scale` multiplies
// the label's own point size, so 0.9 stays in proportion to the font in use.
QLabel* line(const QString& text, QWidget* parent, bool bold, qreal scale = 1.0) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setBold(bold);
    if (scale != 1.0) f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

}  // namespace

QString readOnlyFolderNote(const QString& folder) {
    return QStringLiteral("程序目录不可写，无法在此自动更新客户端或识别引擎：") + folder +
           QStringLiteral("\n请为当前用户开放该目录的写入权限，或把新版本解压到可写的目录。");
}

QString systemInstallNote() {
    return QStringLiteral("本程序安装在系统目录中，无法在此自动更新；请使用系统的软件包管理器更新到新版本。");
}

// m_forced needs both flags. A forced offer that cannot be replaced gives true && false = false,
// so its single "知道了" button, which goes through reject(), can still close the dialog.
UpdatePromptDialog::UpdatePromptDialog(const UpdateOffer& offer, QWidget* parent)
    : QDialog(parent), m_forced(offer.forced && offer.replaceable) {
    setObjectName(QStringLiteral("updatePrompt"));
    setWindowTitle(QStringLiteral("发现更新"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    if (offer.clientVersion) {
        layout->addWidget(line(QStringLiteral("客户端  v") + QString::fromLatin1(kVersion) + QStringLiteral(" → v") +
                                   *offer.clientVersion,
                               this, true));
        // The changelog belongs to the client update: an engine-only offer shows none, even when
        // the field is set.
        if (offer.changelog) {
            QLabel* log = line(*offer.changelog, this, false, 0.9);
            log->setObjectName(QStringLiteral("changelog"));
            log->setStyleSheet(QStringLiteral("QLabel#changelog { background: #F2F3F5; color: #333;"
                                              " border-radius: 6px; padding: 8px; }"));
            log->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            layout->addWidget(log);
        }
    }
    if (offer.engineVersion) {
        const QString mb = QString::number(offer.engineSize / kMiB, 'f', 0);
        layout->addWidget(line(QStringLiteral("识别引擎  可更新至 v") + *offer.engineVersion + QStringLiteral("（约 ") + mb +
                                   QStringLiteral(" MB）"),
                               this, true));
    }
    QList<QPushButton*> buttons;
    if (!offer.replaceable) {
        // Nothing is downloaded for an installation the system's package manager owns.
        layout->addWidget(line(offer.readOnlyFolder.isEmpty() ? systemInstallNote() : readOnlyFolderNote(offer.readOnlyFolder),
                               this, false, 0.9));
        QPushButton* ok = filledButton(QStringLiteral("知道了"), this);
        connect(ok, &QPushButton::clicked, this, &QDialog::reject);
        buttons << ok;
    } else {
        layout->addWidget(line(offer.forced ? QStringLiteral("本次更新为强制更新，必须升级才能继续使用。")
                                            : QStringLiteral("是否立即更新？"),
                               this, false, 0.9));
        if (!offer.forced) {
            auto* later = new QPushButton(QStringLiteral("稍后再说"), this);
            later->setObjectName(QStringLiteral("laterButton"));
            connect(later, &QPushButton::clicked, this, &QDialog::reject);
            buttons << later;
        }
        // Needed only when both parts have updates; with just the engine on offer, the main button
        // below already returns kUpdateEngine. done() does not pass through reject(), so m_forced
        // does not hold it back.
        if (offer.clientVersion && offer.engineVersion) {
            auto* engineOnly = new QPushButton(QStringLiteral("仅更新引擎"), this);
            engineOnly->setObjectName(QStringLiteral("engineOnlyButton"));
            connect(engineOnly, &QPushButton::clicked, this, [this] { done(kUpdateEngine); });
            buttons << engineOnly;
        }
        // The click lambda keeps its own copy of this flag, since `offer` is a reference that may
        // no longer be valid when the button is pressed.
        const bool client = offer.clientVersion.has_value();
        QPushButton* main = filledButton(client ? QStringLiteral("立即更新") : QStringLiteral("更新引擎"), this);
        connect(main, &QPushButton::clicked, this, [this, client] { done(client ? kUpdateClient : kUpdateEngine); });
        buttons << main;
    }
    layout->addWidget(buttonRow(buttons));
}

void UpdatePromptDialog::reject() {
    if (!m_forced) QDialog::reject();
}

QString updateProgressText(qint64 received, qint64 total) {
    const auto mb = [](qint64 bytes) { return QString::number(bytes / kMiB, 'f', 1); };
    // A total below 1 means the size is not known: (0, 0) gives "准备中…", while some bytes with
    // total 0 give only the amount received.
    if (total < 1)
        return received < 1 ? QStringLiteral("准备中…") : QStringLiteral("已下载 ") + mb(received) + QStringLiteral(" MB");
    return QStringLiteral("已下载 ") + mb(received) + QStringLiteral(" MB / ") + mb(total) + QStringLiteral(" MB");
}

UpdateProgressDialog::UpdateProgressDialog(const QString& title, QWidget* parent) : FixedDialog(parent) {
    setObjectName(QStringLiteral("updateProgress"));
    setWindowTitle(title);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_text = line(QString(), this, false, 0.9);
    m_text->setObjectName(QStringLiteral("progressText"));
    layout->addWidget(m_bar);
    layout->addWidget(m_text);
    // Must come after both widgets exist, as setProgress() dereferences them; it opens the dialog
    // in the busy state with "准备中…".
    setProgress(0, 0);
}

void UpdateProgressDialog::setProgress(qint64 received, qint64 total) {
    // A 0 to 0 range makes QProgressBar show its busy animation instead of a fraction.
    if (total < 1) {
        m_bar->setRange(0, 0);
    } else {
        m_bar->setRange(0, 1000);
        // The bar counts thousandths because its range is int, which byte counts of 2 GiB and more
        // would overflow. 250 of 1000 bytes gives 250; 300 of 200 is clamped to 1.0 and gives
        // 1000, while the text still shows the unclamped numbers.
        m_bar->setValue(int(std::clamp(double(received) / double(total), 0.0, 1.0) * 1000.0));
    }
    m_text->setText(updateProgressText(received, total));
}

QString UpdateProgressDialog::progressText() const { return m_text->text(); }

// Returns the notice without showing it.
FixedDialog* makeRestartNotice(QWidget* parent) {
    auto* dialog = new FixedDialog(parent);
    dialog->setObjectName(QStringLiteral("restartNotice"));
    dialog->setWindowTitle(QStringLiteral("正在自动更新"));
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(line(QStringLiteral("更新包下载完成，软件将自动关闭并完成升级，随后自动重新启动…"), dialog, false));
    return dialog;
}

}  // namespace kovela
