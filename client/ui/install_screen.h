#pragma once
// The install screen of the start-up gate: title and note, then the error with
// its retry button, the unpacking bar, or the download bar with its figures.
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kovela {

struct InstallScreenState {
    bool installing = false;
    std::optional<QString> error;
    bool extracting = false;
    qint64 received = 0;
    qint64 total = 0;
};

// "已下载 … MB" or "已下载 … MB / … MB（…%）" for the download bar.
QString installProgressText(qint64 received, qint64 total);

class InstallScreen : public QWidget {
    Q_OBJECT
public:
    explicit InstallScreen(QWidget* parent = nullptr);
    void render(const InstallScreenState& state);
    std::function<void()> onRetry;

private:
    QLabel* m_error;
    QPushButton* m_retry;
    QProgressBar* m_bar;
    QLabel* m_progressText;
};

}  // namespace kovela
