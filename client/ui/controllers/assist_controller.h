#pragma once
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

#include "controller_base.h"

namespace kovela {

class TemplateController;

// The AI menu, the file manager's folder entry, the desktop-shortcut notice,
// and the help, about and beginner's-guide dialogs.
class AssistController : public ControllerBase {
    Q_OBJECT
public:
    // `templates` opens the template manager on a generated template; `runSampleDemo`
    // is what the guide's "样例演示" starts.
    AssistController(const ControllerContext& context, TemplateController* templates,
                     std::function<QCoro::Task<>()> runSampleDemo);

    QCoro::Task<> _openAiSettings();
    QCoro::Task<> _aiValidate();
    QCoro::Task<> _aiGenerateTemplate();

    QCoro::Task<> _ctxMenuInstall();
    QCoro::Task<> _ctxMenuUninstall();
    // After the first frame: tells the user about a desktop shortcut made at start-up.
    QCoro::Task<> _notifyShortcutCreated();

    // The usage guide and the about box (not awaited by their callers), and the guide.
    QCoro::Task<> _showHelp();
    QCoro::Task<> _showAbout();
    QCoro::Task<> _showWizard();

    // Seam: the client program the folder entry starts (default: the running one).
    void setClientExecutableForTesting(const QString& exe) { m_clientExe = exe; }

private:
    QCoro::Task<> folderEntry(bool install);

    TemplateController* m_templates;
    std::function<QCoro::Task<>()> m_runSampleDemo;
    QString m_clientExe;
};

}  // namespace kovela
