#pragma once
// The updater's dialogs: "发现更新" with its forms, the progress dialog around
// a download, and the notice shown while the client hands over to the update.
#include <QDialog>
#include <optional>

class QLabel;
class QProgressBar;

namespace kovela {

// What the update question offers.
struct UpdateOffer {
    std::optional<QString> clientVersion;  // set when the client has an update
    std::optional<QString> changelog;
    std::optional<QString> engineVersion;  // set when the engine has an update
    qint64 engineSize = 0;
    bool forced = false;
    // False for an installation this client cannot replace (a system-wide one).
    bool replaceable = true;
    // Set when the folder is the user's own but cannot be written: its own note, not the system one.
    QString readOnlyFolder;
};

// Result codes of the update question besides Rejected (later / closed).
inline constexpr int kUpdateClient = 10;
inline constexpr int kUpdateEngine = 11;

class UpdatePromptDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdatePromptDialog(const UpdateOffer& offer, QWidget* parent = nullptr);
    // A forced update cannot be dismissed: Escape and the close button do nothing.
    void reject() override;

private:
    bool m_forced;
};

// A dialog that cannot be dismissed; it closes when its owner says so.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void reject() override {}
    void finish(int result) { QDialog::done(result); }
};

// The progress of a download: a bar and "准备中…" / "已下载 … MB[ / … MB]".
class UpdateProgressDialog : public FixedDialog {
    Q_OBJECT
public:
    explicit UpdateProgressDialog(const QString& title, QWidget* parent = nullptr);
    void setProgress(qint64 received, qint64 total);
    QString progressText() const;

private:
    QProgressBar* m_bar;
    QLabel* m_text;
};

QString updateProgressText(qint64 received, qint64 total);

// "正在自动更新": shown while the client closes for its update.
FixedDialog* makeRestartNotice(QWidget* parent);

// The text shown instead of the update question's last line when the
// installation cannot be replaced by the client itself.
QString systemInstallNote();
QString readOnlyFolderNote(const QString& folder);

}  // namespace kovela
