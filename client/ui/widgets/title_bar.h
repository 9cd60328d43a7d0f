#pragma once
#include <QWidget>

class QHBoxLayout;

namespace kovela {

// The 48-pixel strip under the menus: the application icon and title; other
// subsystems add their buttons at the right edge.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent = nullptr);
    void addRightButton(QWidget* button);

private:
    QHBoxLayout* m_layout;
};

}  // namespace kovela
