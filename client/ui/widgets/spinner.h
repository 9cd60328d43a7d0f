#pragma once
#include <QTimer>
#include <QWidget>

namespace kovela {

// An indeterminate progress circle: an arc that turns while the widget is shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, int diameter = 40);
    // Degrees the arc has turned so far (tests see that it moves).
    int angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

}  // namespace kovela
