#pragma once
#include <QFrame>
#include <functional>

class QCheckBox;
class QLabel;

namespace kovela {

class MainState;

// The "解析设置" box above the preview: the template summary (given by the
// window) and the BOM switch.
class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    SettingsPanel(MainState* state, QWidget* parent = nullptr);
    std::function<void()> onChooseTemplates;
    std::function<void(bool)> onEnableBom;
    std::function<void()> onWizard;  // "新手向导"
    // The template summary shown ("" when no template is chosen).
    void setSummary(const QString& text);
    QString summaryText() const { return m_summaryText; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void refresh();
    MainState* m_state;
    QString m_summaryText;
    QLabel* m_summary;
    QCheckBox* m_bom;
};

}  // namespace kovela
