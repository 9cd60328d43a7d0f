/*
 * Builds one centred column of widgets and switches it between a failure view and a progress view.
 * The constructor creates everything once and finishes with a render of a default state. Each
 * later render takes a complete state and works out visibility, bar range and texts afresh, so the
 * screen keeps no progress of its own. A retry click leaves through onRetry.
 */
#include "install_screen.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "constants.h"
#include "dialogs/dialog_blocks.h"
#include "theme.h"

namespace kovela {

namespace {
QString mb(qint64 bytes) { return QString::number(bytes / kMiB, 'f', 1); }
// A total below 1 counts as unknown and gives 0, which also keeps the division away from zero. The
// clamp holds the bar and the percentage at full when more arrives than was announced: 120 of 100
// gives 1.0.
double fraction(qint64 received, qint64 total) {
    return total < 1 ? 0.0 : std::clamp(double(received) / double(total), 0.0, 1.0);
}
}  // namespace

QString installProgressText(qint64 received, qint64 total) {
    if (total < 1) return QStringLiteral("已下载 ") + mb(received) + QStringLiteral(" MB");
    // The percentage is rounded to a whole number, so a quarter received reads 25% and 99.6%
    // already reads 100%.
    return QStringLiteral("已下载 ") + mb(received) + QStringLiteral(" MB / ") + mb(total) + QStringLiteral(" MB（") +
           QString::number(fraction(received, total) * 100.0, 'f', 0) + QStringLiteral("%）");
}

InstallScreen::InstallScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("installScreen"));
    auto* column = new QWidget(this);
    column->setFixedWidth(480);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    auto* icon = new QLabel(column);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/cloud_download.svg")).pixmap(72, 72));
    // A pixmap is null when the SVG cannot be loaded; the style's own arrow then takes its place.
    if (icon->pixmap().isNull()) icon->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(72, 72));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("首次运行：正在安装识别引擎"), column);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    auto* note = new QLabel(QStringLiteral("仅首次运行需要下载（约 450MB），之后不再重复；请保持网络畅通"), column);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    note->setFont(small);

    m_error = new QLabel(column);
    m_error->setObjectName(QStringLiteral("installError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_retry = filledButton(QStringLiteral("重试"), column);
    m_retry->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_retry->setObjectName(QStringLiteral("installRetry"));
    // The callback is looked up at click time, so it may be assigned after construction; while it
    // is empty a click does nothing.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (onRetry) onRetry();
    });
    m_bar = new QProgressBar(column);
    m_bar->setObjectName(QStringLiteral("installBar"));
    m_bar->setTextVisible(false);

    m_progressText = new QLabel(column);
    m_progressText->setObjectName(QStringLiteral("installProgress"));
    m_progressText->setAlignment(Qt::AlignCenter);

    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addSpacing(8);
    layout->addWidget(m_error);
    layout->addWidget(m_retry, 0, Qt::AlignCenter);
    layout->addWidget(m_bar);
    layout->addWidget(m_progressText);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // A default state has no error and a total of 0, so the screen starts with the retry button
    // hidden and the bar indeterminate.
    render({});
}

void InstallScreen::render(const InstallScreenState& state) {
    const bool failed = state.error.has_value();
    m_error->setVisible(failed);
    m_retry->setVisible(failed);
    m_bar->setVisible(!failed);
    m_progressText->setVisible(!failed);
    if (failed) {
        m_error->setText(*state.error);
        QPalette p = m_error->palette();
        // Worked out on each failed render, so the colour suits the palette in force at that
        // moment.
        p.setColor(QPalette::WindowText, theme::errorColor(palette()));
        m_error->setPalette(p);
        return;
    }
    if (state.extracting || state.total < 1) {
        m_bar->setRange(0, 0);  // indeterminate
    } else {
        // The bar counts in thousandths, which keeps large byte counts out of its int range: a
        // fraction of 0.256 becomes 256. The range is set each time because an earlier render may
        // have left it at 0 to 0.
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(fraction(state.received, state.total) * 1000.0));
    }
    m_progressText->setText(state.extracting ? QStringLiteral("正在解压安装…")
                                             : installProgressText(state.received, state.total));
}

}  // namespace kovela
