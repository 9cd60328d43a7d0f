#pragma once
#include <QWidget>

namespace kovela {

class MainState;

// Heights of the preview/result area for an area height and a split fraction.
struct SplitLayout {
    double lo = 0, hi = 0;
    int preview = 0;  // preview height
    int result = 0;   // result pane height; 0 when nothing is drawn there
    // Height below the handle the preview never takes (a third of a low area).
    static constexpr double kResultsKeep = 170;
    static SplitLayout compute(double areaHeight, double fraction);
};

// The preview on top, a 10-pixel drag handle, the results below.
class SplitArea : public QWidget {
    Q_OBJECT
public:
    SplitArea(MainState* state, QWidget* preview, QWidget* results, QWidget* parent = nullptr);
    void setPreview(QWidget* preview);
    void setResults(QWidget* results);
    QWidget* handle() const { return m_handle; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    MainState* m_state;
    QWidget* m_preview;
    QWidget* m_results;
    QWidget* m_handle;
    // Preview height to keep through the resize that opening or closing the log
    // strip causes, so the preview and the handle stay where they are; -1: none.
    int m_keepPreview = -1;
    // Where a drag of the handle started: its y in this widget and the fraction then.
    double m_dragStartY = 0;
    double m_dragStartFraction = 0.6;
};

}  // namespace kovela
