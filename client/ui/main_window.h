#pragma once
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace kovela {

class AssistController;
class ExportController;
class PreviewController;
class PreviewPanel;
class RegionPickController;
class TemplateController;
class FileListPanel;
class FilesController;
class ResultPanel;
class ResultsController;
class LogController;
class SettingsController;
class SettingsPanel;
class SnapshotController;
class SplitArea;
class StatusStrip;
class TaskController;
class TemplateSelectionController;
class TitleBar;
class UpdateController;
class LogPanel;
class MainState;
class ProcessCommunicator;
class Prompter;
class SwitchablePrompter;
struct ControllerContext;
class SnackBar;

// The frame of the working window. It owns the state of the program run, the
// engine link and the controllers that operate on them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    MainState* state() const { return m_state; }
    ProcessCommunicator* communicator() const { return m_communicator.get(); }
    Prompter* prompter() const;
    // Replaces what answers the window's questions (every controller asks through it).
    void setPrompter(std::unique_ptr<Prompter> prompter);
    LogController* logs() const { return m_logs; }
    FilesController* files() const { return m_files; }
    TaskController* tasks() const { return m_tasks; }
    ResultsController* results() const { return m_results; }
    ExportController* exporter() const { return m_export; }
    FileListPanel* fileListPanel() const { return m_fileList; }
    ResultPanel* resultPanel() const { return m_resultPanel; }
    TemplateSelectionController* templates() const { return m_templates; }
    PreviewController* previewer() const { return m_previewer; }
    RegionPickController* regionPicks() const { return m_regionPicks; }
    TemplateController* templateManagers() const { return m_templateManagers; }
    SnapshotController* snapshots() const { return m_snapshots; }
    SettingsController* settings() const { return m_settingsDialogs; }
    AssistController* assist() const { return m_assist; }
    UpdateController* updates() const { return m_updates; }
    PreviewPanel* previewPanel() const { return m_previewPanel; }
    StatusStrip* statusStrip() const { return m_status; }
    SettingsPanel* settingsPanel() const { return m_settings; }
    SplitArea* splitArea() const { return m_split; }
    TitleBar* titleBar() const { return m_titleBar; }
    LogPanel* logPanel() const { return m_logPanel; }
    SnackBar* snackBar() const { return m_snack; }

    // A line in the run's log, and the transient message bar.
    void _appendLocal(const QString& level, const QString& message);
    void _snack(const QString& text);

    // Life of the window.
    void _handleLaunchArgs(const QStringList& args);
    void dispose();
    void onWindowClose();
    void _exitApp();
    // Menu "检查更新": the update check with its answers.
    void _checkUpdate();

    // The delay between the first frame and the silent update check.
    static constexpr int kSilentCheckDelayMs = 3000;

    // How the process ends (appExitHandler); tests replace it.
    static std::function<void(int)>& exitHandler();

    // "--open" paths handed over by a later start of the client.
    void receiveHandOver(const QStringList& paths);
    // Adds each existing file or folder of `paths` to the list, saying so in the log.
    void openLaunchPaths(const QStringList& paths);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Caps the log strip's list so that the preview and results keep their room.
    void limitLogStrip();

    ControllerContext controllerContext();
    void initState();
    void buildFrame();
    // The steps of buildFrame, in order.
    void buildMenus();
    void addWorkMenus();
    void addSetupMenus();
    TitleBar* buildTitleBar(QWidget* central);
    QWidget* buildWorkArea(QWidget* central);
    QWidget* buildRightColumn(QWidget* work);
    void buildPreviewPanel();
    void buildResultPanel();
    LogPanel* buildLogPanel(QWidget* central);
    StatusStrip* buildStatusStrip(QWidget* central);
    void cancelTaskTimers();

    MainState* m_state;
    std::unique_ptr<ProcessCommunicator> m_communicator;
    std::unique_ptr<SwitchablePrompter> m_prompter;
    LogController* m_logs;
    FilesController* m_files;
    TaskController* m_tasks;
    ResultsController* m_results;
    ExportController* m_export;
    FileListPanel* m_fileList = nullptr;
    ResultPanel* m_resultPanel = nullptr;
    TemplateSelectionController* m_templates;
    PreviewController* m_previewer;
    RegionPickController* m_regionPicks;
    TemplateController* m_templateManagers;
    SnapshotController* m_snapshots;
    SettingsController* m_settingsDialogs;
    AssistController* m_assist;
    UpdateController* m_updates;
    PreviewPanel* m_previewPanel = nullptr;
    TitleBar* m_titleBar = nullptr;
    SettingsPanel* m_settings = nullptr;
    SplitArea* m_split = nullptr;
    StatusStrip* m_status = nullptr;

    LogPanel* m_logPanel = nullptr;
    SnackBar* m_snack = nullptr;
    bool m_disposed = false;
};

}  // namespace kovela
