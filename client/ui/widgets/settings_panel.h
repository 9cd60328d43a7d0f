#pragma once
#include <QFrame>
#include <functional>

class QCheckBox;
class QLabel;

namespace kovela {

class MainState;

// The "解析设置" box above the preview: the template summary and the BOM switch.
class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    SettingsPanel(MainState* state, QWidget* parent = nullptr);
    std::function<void()> onChooseTemplates;
    std::function<void(bool)> onEnableBom;
    std::function<void()> onWizard;  // "新手向导"
    QString summaryText() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void refresh();
    MainState* m_state;
    QLabel* m_summary;
    QCheckBox* m_bom;
};

}  // namespace kovela
