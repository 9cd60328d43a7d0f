#pragma once
// The beginner's guide: seven steps shown one at a time, with a way to start
// the sample demonstration straight from it.
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace kovela {

class Prompter;

struct WizardStep {
    QString title;
    QString body;
};

class WizardDialog : public QDialog {
    Q_OBJECT
public:
    explicit WizardDialog(QWidget* parent = nullptr);

    static const QList<WizardStep>& steps();
    int step() const { return m_step; }  // 0 for the first
    bool demoChosen() const { return m_demo; }

    QPushButton* demoButton() const { return m_demoButton; }
    QPushButton* prevButton() const { return m_prevButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    QString shownTitle() const;

private:
    void showStep(int step);

    int m_step = 0;
    bool m_demo = false;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_body;
    QList<QLabel*> m_dots;
    QPushButton* m_demoButton;
    QPushButton* m_prevButton;
    QPushButton* m_nextButton;
};

// Shows the guide from its first step and completes when it closes; "样例演示"
// closes it and then runs `runSampleDemo`.
QCoro::Task<> showWizardDialog(Prompter* prompter, std::function<QCoro::Task<>()> runSampleDemo);

}  // namespace kovela
