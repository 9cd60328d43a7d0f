/*
 * Shares a height between two panes and a handle dragged between them. MainState's splitFraction
 * is the stored position: drags and some resizes write it, place() reads it, and
 * SplitLayout::compute() turns it into pixel heights. When the log strip opens or closes, the
 * preview's height is noted and the next resize turns it into a fraction, so the signal has to
 * come before that resize.
 */
#include "split_area.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/main_state.h"

namespace kovela {

namespace {
constexpr int kHandle = 10;

class Handle : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor line = palette().color(QPalette::Mid);
        p.fillRect(QRect(0, height() / 2, width(), 1), line);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(line);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(width() / 2.0 - 20, height() / 2.0 - 2, 40, 4), 2, 2);
    }
};
}  // namespace

// For h = 600 and fraction 0.8, p starts at 480, but the results keep 170 and the handle 10, so
// the preview gets 420. For h = 300 the results keep only 110, which leaves the preview 180. A
// height of 0 is allowed: the clamps take the infinite quotients, and result becomes 0.
SplitLayout SplitLayout::compute(double h, double fraction) {
    SplitLayout s;
    s.lo = std::clamp(60.0 / h, 0.2, 0.4);
    s.hi = std::clamp(1.0 - 60.0 / h, 0.6, 0.8);
    double p = std::clamp(fraction, s.lo, s.hi) * h;
    // The results keep a share of the area the preview cannot take, enough for
    // their title, header and a few rows, so they stay readable in a low window:
    // 170 pixels, less only where the preview would fall below 180 (and never
    // less than a third of the area).
    const double keepForResults = std::min(SplitLayout::kResultsKeep, std::max(0.35 * h, h - kHandle - 180));
    p = std::min(std::max(p, 60.0), std::max(60.0, std::min(h - 70, h - kHandle - keepForResults)));
    s.preview = int(p);
    const double rest = h - p - kHandle;
    s.result = (rest > 0 && rest < h) ? int(rest) : 0;
    return s;
}

SplitArea::SplitArea(MainState* state, QWidget* preview, QWidget* results, QWidget* parent)
    : QWidget(parent), m_state(state), m_preview(preview), m_results(results), m_handle(new Handle(this)) {
    setObjectName(QStringLiteral("splitArea"));
    m_handle->setObjectName(QStringLiteral("splitHandle"));
    m_handle->setCursor(Qt::SizeVerCursor);
    m_handle->installEventFilter(this);
    m_preview->setParent(this);
    m_results->setParent(this);
    connect(state, &MainState::logExpandedChanged, this, [this] {
        if (isVisible() && m_preview->height() > 0) m_keepPreview = m_preview->height();
    });
}

void SplitArea::setPreview(QWidget* preview) {
    // The old pane is owned here and goes once control is back in the event loop; never pass in
    // the current pane again.
    m_preview->deleteLater();
    m_preview = preview;
    m_preview->setParent(this);
    // setParent() hides a widget, so it must be shown again.
    m_preview->show();
    place();
}

void SplitArea::setResults(QWidget* results) {
    m_results->deleteLater();
    m_results = results;
    m_results->setParent(this);
    // Before place(), which hides the pane again when no height is left for it.
    m_results->show();
    place();
}

void SplitArea::resizeEvent(QResizeEvent*) {
    // A noted height is used for one resize only, and waits while this widget has no height to
    // divide by.
    if (m_keepPreview > 0 && height() > 0) {
        // The results below give up or take the height; the fraction follows.
        m_state->splitFraction = (m_keepPreview + 0.5) / height();  // the half: the same whole pixel back
        m_keepPreview = -1;
    }
    place();
}

void SplitArea::place() {
    const double h = height();
    const SplitLayout s = SplitLayout::compute(h, m_state->splitFraction);
    m_preview->setGeometry(0, 0, width(), s.preview);
    m_handle->setGeometry(0, s.preview, width(), kHandle);
    m_results->setVisible(s.result > 0);
    m_results->setGeometry(0, s.preview + kHandle, width(), s.result);
}

bool SplitArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_handle) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Measured in this widget, because the handle itself moves during the drag and its own
        // coordinates move with it.
        m_dragStartY = m_handle->mapTo(this, e->position().toPoint()).y();
        m_dragStartFraction = m_state->splitFraction;
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!(e->buttons() & Qt::LeftButton)) return false;
        const double y = m_handle->mapTo(this, e->position().toPoint()).y();
        const double h = height();
        const SplitLayout s = SplitLayout::compute(h, m_state->splitFraction);
        // Counted from the start of the drag, so rounding does not add up: in an area 600 high, 60
        // pixels down from 0.6 gives 0.7.
        m_state->splitFraction = std::clamp(m_dragStartFraction + (y - m_dragStartY) / h, s.lo, s.hi);
        place();
        return true;
    }
    return false;
}

}  // namespace kovela
