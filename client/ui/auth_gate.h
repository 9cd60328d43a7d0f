#pragma once
#include <QStackedWidget>
#include <QPointer>
#include <functional>

#include "main_window.h"

class QLabel;
class QPushButton;

namespace kovela {



// The first screen: opens the main window when an engine is present, and
// otherwise keeps the install screen up until one is.
class AuthGate : public QStackedWidget {
    Q_OBJECT
public:
    explicit AuthGate(QWidget* parent = nullptr);
    void bootstrap();

    bool released() const { return m_released; }
    MainWindow* mainWindow() const { return m_main; }
    QString errorText() const { return m_error; }

    // How the presence test is made; tests replace it.
    std::function<bool()> isEngineMissing;

Q_SIGNALS:
    void mainWindowCreated(MainWindow* window);

private:
    QWidget* buildSpinner();
    QWidget* buildInstalling();
    void proceed();

    bool m_released = false;
    QString m_error;
    QWidget* m_spinnerPage;
    QWidget* m_installPage;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_retry = nullptr;
    QPointer<MainWindow> m_main;
};

}  // namespace kovela
