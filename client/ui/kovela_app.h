#pragma once
#include <QVariantAnimation>
#include <QWidget>

namespace kovela {

class AuthGate;

// The root of the window tree: the native window, the theme, and the gate.
class KovelaApp : public QWidget {
    Q_OBJECT
public:
    explicit KovelaApp(QWidget* parent = nullptr);
    ~KovelaApp() override;
    bool dark() const { return m_dark; }
    AuthGate* gate() const { return m_gate; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onConfigChanged();
    void applyTheme(bool animate);

    bool m_dark = false;
    AuthGate* m_gate;
    QVariantAnimation m_themeAnimation;
};

// Window options of the start-up sequence: size, minimum, title, icon, centred
// on the screen under the pointer.
void prepareNativeWindow(QWidget* window);

// Steps 2 and 5 of start-up, once the settings are read: the one application
// window with the window tree inside it, shown and focused, its gate started.
KovelaApp* openApplicationWindow();

}  // namespace kovela
