/*
 * Lays a white page with its own PreviewPanel over a window and keeps it the window's size through
 * an event filter. Escape and the panel's fullscreen callback do not close the page themselves:
 * they call the owner's onEscape, and the owner is expected to call close(). The m_closed flag
 * ties close() and the destructor together so that onClosed runs at most once.
 */
#include "fullscreen_preview_page.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "preview_panel.h"

namespace kovela {

FullscreenPreviewPage::FullscreenPreviewPage(QWidget* window, std::shared_ptr<const PreviewLoad> load,
                                             std::optional<QList<double>> highlight, std::function<void()> onEscape,
                                             std::function<void()> onClosed)
    : QWidget(window), m_onEscape(std::move(onEscape)), m_onClosed(std::move(onClosed)) {
    setObjectName(QStringLiteral("previewFullscreenPage"));
    // A child widget paints no background of its own by default, so the window beneath would show
    // through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_panel = new PreviewPanel(this);
    m_panel->setAllowFullscreen(false);
    m_panel->setFullscreenMode([this] {
        if (m_onEscape) m_onEscape();
    });
    m_panel->setSelecting(false);
    m_panel->setPreviewLoad(std::move(load));
    m_panel->setHighlight(std::move(highlight));
    layout->addWidget(m_panel);

    // Cover the window and follow its size.
    setGeometry(window->rect());
    // No layout of the window manages this page, so resizes are picked up by watching the window's
    // events.
    window->installEventFilter(this);
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
}

FullscreenPreviewPage::~FullscreenPreviewPage() {
    // Covers a page deleted without close(), for example along with its parent window.
    if (!m_closed && m_onClosed) m_onClosed();
}

void FullscreenPreviewPage::close() {
    if (m_closed) return;
    // Set before the callbacks, so a nested close() returns at once and the destructor does not
    // report again.
    m_closed = true;
    hide();
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    if (m_onClosed) m_onClosed();
    // Deletion waits for the event loop because close() may be running inside this page's key
    // handler or a callback from its panel.
    deleteLater();
}

void FullscreenPreviewPage::keyPressEvent(QKeyEvent* e) {
    // Escape with a modifier goes on to the default handling.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        if (m_onEscape) m_onEscape();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool FullscreenPreviewPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The event is only observed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, e);
}

}  // namespace kovela
