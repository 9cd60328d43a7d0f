#pragma once
// The full-window preview: a white page laid over the whole top-level window,
// holding a second PreviewPanel that shows what the owner showed when it opened.
// Escape or the panel's exit button closes it.
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/preview_data.h"

namespace kovela {

class PreviewPanel;

class FullscreenPreviewPage : public QWidget {
public:
    // `onEscape` asks the owner to close the page; `onClosed` runs once when the
    // page goes away, whichever way it closes.
    FullscreenPreviewPage(QWidget* window, std::shared_ptr<const PreviewLoad> load,
                          std::optional<QList<double>> highlight, std::function<void()> onEscape,
                          std::function<void()> onClosed);
    ~FullscreenPreviewPage() override;

    PreviewPanel* panel() const { return m_panel; }
    // Hides the page now and deletes it from the event loop.
    void close();
    // Forgets the owner's callbacks (the owner is going away).
    void detach() { m_onEscape = nullptr; m_onClosed = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    PreviewPanel* m_panel;
    std::function<void()> m_onEscape;
    std::function<void()> m_onClosed;
    bool m_closed = false;
};

}  // namespace kovela
