/*
 * Assembles the main window and wires its parts together. Controllers do the work, MainState holds
 * the shared values, and the panels report user actions through callbacks that lead to a
 * controller or a state setter, whose signals then refresh the views. The constructor creates
 * controllers first, then the frame, then runs the start-up steps, because menus and panels call
 * into the controllers. Teardown goes through dispose, which detaches the engine link from the
 * window and lets it finish stopping by itself.
 */
#include "main_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "constants.h"
#include "models/template_selection.h"
#include "controllers/assist_controller.h"
#include "controllers/files_controller.h"
#include "controllers/export_controller.h"
#include "controllers/log_controller.h"
#include "controllers/preview_controller.h"
#include "controllers/region_pick_controller.h"
#include "controllers/template_controller.h"
#include "controllers/results_controller.h"
#include "controllers/settings_controller.h"
#include "controllers/snapshot_controller.h"
#include "controllers/task_controller.h"
#include "controllers/template_selection_controller.h"
#include "controllers/update_controller.h"
#include "preview/preview_panel.h"
#include "ui/app_exit.h"
#include "ui/window_placement.h"
#include "widgets/file_list_panel.h"
#include "widgets/result_panel.h"
#include "widgets/settings_panel.h"
#include "widgets/split_area.h"
#include "widgets/status_strip.h"
#include "widgets/title_bar.h"
#include "main_state.h"
#include "menu_entry.h"
#include "ui/dialog_prompter.h"
#include "services/config_manager.h"
#include "services/process_communicator.h"
#include "services/single_instance.h"
#include "services/updater.h"
#include "snack_bar.h"
#include "ui/dialogs/dialog_blocks.h"
#include "widgets/log_panel.h"

namespace kovela {

namespace {
// The guarded pointer is a by-value parameter, so the coroutine keeps its own copy while
// suspended. If the link was destroyed before the call, the task completes without doing anything.
QCoro::Task<> stopEngine(QPointer<ProcessCommunicator> link) {
    if (link) co_await link->stopBackend();
}
}  // namespace

// Returns a reference to the shared slot, so the handler can be called without a main window, as
// the root window does when it is closed early.
std::function<void(int)>& MainWindow::exitHandler() { return appExitHandler(); }

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      m_state(new MainState(this)),
      m_communicator(std::make_unique<ProcessCommunicator>()),
      m_prompter(std::make_unique<SwitchablePrompter>(std::make_unique<DialogPrompter>(this))) {
    // The order below matters: the task controller receives the template, result and file
    // controllers, region picking receives the template managers, and snapshots receive the task
    // controller. Each has to exist before its pointer is passed on.
    const ControllerContext context = controllerContext();
    m_logs = new LogController(context);
    m_files = new FilesController(context);
    m_results = new ResultsController(context);
    m_export = new ExportController(context);
    m_templates = new TemplateSelectionController(context);
    m_tasks = new TaskController(context, m_templates, m_results, m_files);
    m_previewer = new PreviewController(context);
    m_templateManagers = new TemplateController(context);
    m_regionPicks = new RegionPickController(context, m_templateManagers);
    m_snapshots = new SnapshotController(context, m_tasks);
    // These two callbacks connect controllers that do not receive each other in their
    // constructors. They capture the controller pointers by value, not the window.
    m_results->onFilesMoved = [files = m_files] { files->_persistFiles(); };
    m_tasks->onResumeInterrupted = [snapshots = m_snapshots](QString id) { return snapshots->_resumeTask(std::move(id)); };
    m_settingsDialogs = new SettingsController(context);
    m_assist = new AssistController(context, m_templateManagers, [tasks = m_tasks] { return tasks->_runSampleDemo(); });
    m_updates = new UpdateController(context);
    connect(m_templateManagers, &TemplateController::regionPickRequested, m_regionPicks, &RegionPickController::startPickFor);
    setObjectName(QString::fromUtf8("mainWindow"));
    // QMainWindow makes itself a top-level window even when given a parent; the
    // frame lives inside the application's one window, so it is a child there.
    setWindowFlag(Qt::Window, false);
    // The stored switches are written straight into the state, without signals, because no panel
    // exists yet. They must be in place before buildFrame creates the panels that are given this
    // state.
    const AppConfig& config = ConfigManager::instance().config;
    m_state->recursive = config.recursiveScan;
    m_state->enableBom = config.enableBom;
    buildFrame();
    initState();
}

// Runs while the members and the child objects are still alive, which dispose needs for the task
// controller and the state.
MainWindow::~MainWindow() { dispose(); }

Prompter* MainWindow::prompter() const { return m_prompter.get(); }

// Only the prompter inside the wrapper is exchanged. The wrapper keeps its address, so the
// pointers already given to the controllers and the file list remain valid.
void MainWindow::setPrompter(std::unique_ptr<Prompter> prompter) { m_prompter->replace(std::move(prompter)); }

ControllerContext MainWindow::controllerContext() {
    // The message callbacks hold a guarded pointer, so one that is called after the window has
    // been destroyed does nothing.
    QPointer<MainWindow> self(this);
    Messages messages;
    messages.log = [self](const QString& level, const QString& message) {
        if (self) self->_appendLocal(level, message);
    };
    messages.snack = [self](const QString& text) {
        if (self) self->_snack(text);
    };
    messages.confirmSaved = [self] {
        if (self) dlgConfirmSaved(self->m_snack);
    };
    return ControllerContext{m_state, m_communicator.get(), m_prompter.get(), this, messages};
}

void MainWindow::buildFrame() {
    buildMenus();
    // The body: title bar, work area, log strip, status bar.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar(central));
    // The only stretch in the column: spare height goes to the work area rather than to the bars
    // or the log strip.
    layout->addWidget(buildWorkArea(central), 1);
    layout->addWidget(buildLogPanel(central));
    layout->addWidget(buildStatusStrip(central));
    setCentralWidget(central);

    // A child of the window and not of the column layout, so it takes no space there. Being
    // created after the central widget, it stacks above it.
    m_snack = new SnackBar(this);
}

void MainWindow::buildMenus() {
    addWorkMenus();
    addSetupMenus();
    // Comes after both groups, so that the bar already holds its menus when the fonts are set.
    applyMenuFonts(menuBar());
}

// 文件, 任务, 导出, 模板.
void MainWindow::addWorkMenus() {
    using SP = QStyle::StandardPixmap;
    auto* fileMenu = menuBar()->addMenu(QString::fromUtf8("文件"));
    _mi(fileMenu, QString::fromUtf8("添加文件"), menuIcon(SP::SP_FileIcon), [this] { m_files->_menuAddFiles(); });
    _mi(fileMenu, QString::fromUtf8("添加文件夹"), menuIcon(SP::SP_DirIcon), [this] { m_files->_menuAddFolder(); });
    _mi(fileMenu, QString::fromUtf8("清空列表"), menuIcon(SP::SP_DialogResetButton), [this] { m_files->_menuClearFiles(); });
    fileMenu->addSeparator();
    _mi(fileMenu, QString::fromUtf8("退出"), menuIcon(SP::SP_DialogCloseButton), [this] { _exitApp(); });

    auto* taskMenu = menuBar()->addMenu(QString::fromUtf8("任务"));
    taskMenu->setObjectName(QString::fromUtf8("taskMenu"));
    _mi(taskMenu, QString::fromUtf8("开始解析"), menuIcon(SP::SP_MediaPlay), [this] { m_tasks->_startParsing(); });
    QAction* pause =
        _mi(taskMenu, QString::fromUtf8("暂停任务"), menuIcon(SP::SP_MediaPause), [this] { m_tasks->_togglePause(); });
    _mi(taskMenu, QString::fromUtf8("停止任务"), menuIcon(SP::SP_MediaStop), [this] { m_tasks->_stopTask(); });
    taskMenu->addSeparator();
    _mi(taskMenu, QString::fromUtf8("断点续跑..."), menuIcon(SP::SP_BrowserReload), [this] { m_snapshots->_showSnapshots(); });
    _mi(taskMenu, QString::fromUtf8("校验数据"), menuIcon(SP::SP_DialogApplyButton), [this] { m_tasks->_onValidate(); });
    // Tasks can also be paused from the status strip, so the label is worked out each time the
    // menu opens: it offers to continue as soon as one task is paused.
    connect(taskMenu, &QMenu::aboutToShow, this, [this, pause] {
        pause->setText(m_tasks->anyPaused() ? QString::fromUtf8("继续任务") : QString::fromUtf8("暂停任务"));
    });

    QMenu* exportMenu = m_export->buildExportMenu(false, this);
    exportMenu->setTitle(QString::fromUtf8("导出"));
    exportMenu->setObjectName(QString::fromUtf8("exportMenu"));
    menuBar()->addMenu(exportMenu);

    auto* templateMenu = menuBar()->addMenu(QString::fromUtf8("模板"));
    templateMenu->setObjectName(QString::fromUtf8("templateMenu"));
    struct KindEntry {
        const char* label;
        const char* kind;
        const char* title;
    };
    // The middle value is the key handed to _openTemplate and is independent of the wording. The
    // PDF title block uses ocr and the PDF parts list uses bom, so rewording a label must leave
    // its key alone.
    static const KindEntry kKinds[] = {
        {"DXF 标题栏模板...", "title_bar", "DXF 标题栏模板管理"}, {"DXF BOM 模板...", "dxf_bom", "DXF BOM 模板管理"},
        {"PDF 标题栏模板...", "ocr", "PDF 标题栏模板管理"},        {"PDF BOM 模板...", "bom", "PDF BOM 模板管理"},
        {"同义词库...", "synonym", "同义词库管理"},
    };
    for (const KindEntry& k : kKinds) {
        // Converted to strings that the lambda copies, so each entry keeps its own kind and title
        // after the loop has moved on.
        const QString kind = QString::fromUtf8(k.kind), title = QString::fromUtf8(k.title);
        _mi(templateMenu, QString::fromUtf8(k.label), menuIcon(SP::SP_FileDialogDetailedView),
            [this, kind, title] { m_templateManagers->_openTemplate(kind, title); });
    }
    _mi(templateMenu, QString::fromUtf8("选择任务模板..."), menuIcon(SP::SP_FileDialogListView),
        [this] { m_templates->_showTaskTemplates(); });
}

// AI, 设置, 帮助.
void MainWindow::addSetupMenus() {
    using SP = QStyle::StandardPixmap;
    auto* aiMenu = menuBar()->addMenu(QString::fromUtf8("AI"));
    aiMenu->setObjectName(QString::fromUtf8("aiMenu"));
    _mi(aiMenu, QString::fromUtf8("AI 设置..."), menuIcon(SP::SP_ComputerIcon), [this] { m_assist->_openAiSettings(); });
    _mi(aiMenu, QString::fromUtf8("AI 校验当前结果"), menuIcon(SP::SP_DialogApplyButton), [this] { m_assist->_aiValidate(); });
    _mi(aiMenu, QString::fromUtf8("AI 生成标题栏模板..."), menuIcon(SP::SP_FileDialogNewFolder),
        [this] { m_assist->_aiGenerateTemplate(); });

    auto* settingsMenu = menuBar()->addMenu(QString::fromUtf8("设置"));
    settingsMenu->setObjectName(QString::fromUtf8("settingsMenu"));
    _mi(settingsMenu, QString::fromUtf8("全局设置..."), menuIcon(SP::SP_FileDialogInfoView),
        [this] { m_settingsDialogs->_openSettings(); });
    _mi(settingsMenu, QString::fromUtf8("热文件夹监听..."), menuIcon(SP::SP_DirLinkIcon),
        [this] { m_settingsDialogs->_openHotfolder(); });
    _mi(settingsMenu, QString::fromUtf8("任务完成后动作..."), menuIcon(SP::SP_DialogApplyButton),
        [this] { m_settingsDialogs->_openAfterTask(); });
    settingsMenu->addSeparator();
    _mi(settingsMenu, QString::fromUtf8("打开模板目录"), menuIcon(SP::SP_DirOpenIcon),
        [this] { m_templateManagers->_openTemplateDir(); });
    _mi(settingsMenu, QString::fromUtf8("局域网共享模板库设置..."), menuIcon(SP::SP_DriveNetIcon),
        [this] { m_settingsDialogs->_openShareSettings(); });
    _mi(settingsMenu, QString::fromUtf8("注册资源管理器右键菜单"), menuIcon(SP::SP_DirIcon), [this] { m_assist->_ctxMenuInstall(); });
    _mi(settingsMenu, QString::fromUtf8("移除资源管理器右键菜单"), menuIcon(SP::SP_TrashIcon), [this] { m_assist->_ctxMenuUninstall(); });
    settingsMenu->addSeparator();
    _mi(settingsMenu, QString::fromUtf8("新手向导..."), menuIcon(SP::SP_DialogHelpButton), [this] { m_assist->_showWizard(); });

    auto* helpMenu = menuBar()->addMenu(QString::fromUtf8("帮助"));
    helpMenu->setObjectName(QString::fromUtf8("helpMenu"));
    _mi(helpMenu, QString::fromUtf8("使用说明"), menuIcon(SP::SP_DialogHelpButton), [this] { m_assist->_showHelp(); });
    _mi(helpMenu, QString::fromUtf8("导出诊断包"), menuIcon(SP::SP_DriveHDIcon), [this] { m_logs->_exportDiagnostic(); });
    _mi(helpMenu, QString::fromUtf8("检查更新"), menuIcon(SP::SP_BrowserReload), [this] { _checkUpdate(); });
    _mi(helpMenu, QString::fromUtf8("关于"), menuIcon(SP::SP_MessageBoxInformation), [this] { m_assist->_showAbout(); });
}

// The title bar with its settings and "更多" buttons.
TitleBar* MainWindow::buildTitleBar(QWidget* central) {
    using SP = QStyle::StandardPixmap;
    m_titleBar = new TitleBar(central);
    auto* settingsButton = new QToolButton(m_titleBar);
    settingsButton->setObjectName(QString::fromUtf8("settingsButton"));
    settingsButton->setIcon(QIcon(QString::fromUtf8(":/icons/settings.svg")));
    settingsButton->setToolTip(QString::fromUtf8("设置"));
    settingsButton->setAutoRaise(true);
    connect(settingsButton, &QToolButton::clicked, this, [this] { m_settingsDialogs->_openSettings(); });
    m_titleBar->addRightButton(settingsButton);
    auto* moreButton = new QToolButton(m_titleBar);
    moreButton->setObjectName(QString::fromUtf8("moreButton"));
    moreButton->setIcon(QIcon(QString::fromUtf8(":/icons/more.svg")));
    moreButton->setToolTip(QString::fromUtf8("更多"));
    moreButton->setAutoRaise(true);
    // A click opens the menu at once; the button has no action of its own.
    moreButton->setPopupMode(QToolButton::InstantPopup);
    auto* moreMenu = new QMenu(moreButton);
    moreMenu->setObjectName(QString::fromUtf8("moreMenu"));
    _mi(moreMenu, QString::fromUtf8("历史记录"), menuIcon(SP::SP_BrowserReload), [this] { m_snapshots->_showSnapshots(); });
    // This menu hangs on a button and not on the menu bar, so its font is set separately.
    applyMenuEntryFont(moreMenu);
    moreButton->setMenu(moreMenu);
    m_titleBar->addRightButton(moreButton);
    return m_titleBar;
}

// The file list on the left, the settings box, preview and results on the right.
QWidget* MainWindow::buildWorkArea(QWidget* central) {
    auto* work = new QWidget(central);
    work->setObjectName(QString::fromUtf8("workArea"));
    auto* workLayout = new QHBoxLayout(work);
    workLayout->setContentsMargins(12, 12, 12, 12);
    workLayout->setSpacing(12);
    m_fileList = new FileListPanel(m_state, m_prompter.get(), work);
    // The panel hands over the complete next list. It goes into the state before it is persisted,
    // since _persistFiles is given no list of its own.
    m_fileList->onChanged = [this](QList<FileEntry> next) {
        m_state->setFiles(std::move(next));
        m_files->_persistFiles();
    };
    // Changes the running state only; unlike the BOM switch below, this callback does not write to
    // the configuration.
    m_fileList->onRecursiveChanged = [this](bool on) { m_state->setRecursive(on); };
    m_fileList->onMessage = [this](const QString& text) { _snack(text); };
    m_fileList->onOpen = [this](const FileEntry& entry) { m_previewer->_openPreview(entry); };
    // The stretch factors share the width left after margins and spacing: at 1024 pixels, 1024 -
    // 24 - 12 = 988 remain, about 316 for the list and 672 for the right column, as long as the
    // panels' minimum sizes allow it.
    workLayout->addWidget(m_fileList, 32);
    workLayout->addWidget(buildRightColumn(work), 68);
    return work;
}

QWidget* MainWindow::buildRightColumn(QWidget* work) {
    auto* right = new QWidget(work);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_settings = new SettingsPanel(m_state, right);
    m_settings->onChooseTemplates = [this] { m_templates->_showTaskTemplates(); };
    m_settings->onWizard = [this] { m_assist->_showWizard(); };
    // The state serves the running window, while the configuration value is what the constructor
    // reads at the next start. Both have to change together.
    m_settings->onEnableBom = [this](bool on) {
        m_state->setEnableBom(on);
        ConfigManager::instance().config.enableBom = on;
        ConfigManager::instance().save();  // not awaited
    };
    const auto showTemplateSummary = [this] {
        m_settings->setSummary(templateSelectionSummary(m_state->titleTemplates, m_state->dxfBomTemplates,
                                                        m_state->pdfBomTemplates, m_state->ocrTemplates));
    };
    // The settings panel is the context object, so the connection ends with the panel. The signal
    // reports later changes only, which is why the summary is also filled in once directly
    // afterwards.
    connect(m_state, &MainState::templateSelectionChanged, m_settings, showTemplateSummary);
    showTemplateSummary();
    column->addWidget(m_settings);
    // Both panels are created here without a parent and must exist before the split area below is
    // given their pointers.
    buildPreviewPanel();
    buildResultPanel();
    m_split = new SplitArea(m_state, m_previewPanel, m_resultPanel, right);
    column->addWidget(m_split, 1);
    return right;
}

void MainWindow::buildPreviewPanel() {
    m_previewPanel = new PreviewPanel;
    m_previewPanel->setObjectName(QString::fromUtf8("previewPane"));
    m_previewPanel->setHint(QString::fromUtf8("预览仅简易查看，不作为专业看图工具"));
    m_previewPanel->setAllowFullscreen(true);
    m_previewPanel->setOnRegionSelected([this](QList<double> region) { m_regionPicks->_onRegionSelected(region); });
    // The pane follows the preview state; it compares loads and marks itself.
    connect(m_state, &MainState::previewChanged, m_previewPanel, [this] {
        // The signal does not say what changed, and starting or ending a region pick sends it too,
        // so load, highlight and selection mode are passed on together each time.
        m_previewPanel->setPreviewLoad(m_state->preview().load);
        m_previewPanel->setHighlight(m_state->preview().highlight);
        m_previewPanel->setSelecting(m_state->regionPicking);
    });
    // The state counts the loads under way and signals only the first start and the last end. Two
    // overlapping loads therefore turn the busy display on once and off once, not off when the
    // first one finishes.
    connect(m_state, &MainState::previewLoadingChanged, m_previewPanel, &PreviewPanel::setBusy);
}

void MainWindow::buildResultPanel() {
    m_resultPanel = new ResultPanel(m_state);
    m_resultPanel->onFilterChanged = [this](const QString& f) { m_state->setResultFilter(f); };
    m_resultPanel->onOpen = [this](const QString& path) { m_results->_openRecordFile(path); };
    m_resultPanel->onSelect = [this](const ParsingRecord& record) { m_previewer->_showRecordInPreview(record); };
    m_resultPanel->onPrefetch = [this](const ParsingRecord& record) { m_previewer->prefetchRecord(record); };
    // Leads to the same call as the entry in the task menu, so both routes behave alike.
    m_resultPanel->onValidate = [this] { m_tasks->_onValidate(); };
}

LogPanel* MainWindow::buildLogPanel(QWidget* central) {
    m_logPanel = new LogPanel(m_state, central);
    // The toggle goes through the state, which ignores a value it already has, so repeating the
    // same setting sends no further signal.
    m_logPanel->onToggle = [this](bool on) { m_state->setLogExpanded(on); };
    m_logPanel->onClear = [this] { m_state->clearLogs(); };
    m_logPanel->onSave = [this] { m_logs->_saveLogsAs(); };
    return m_logPanel;
}

StatusStrip* MainWindow::buildStatusStrip(QWidget* central) {
    m_status = new StatusStrip(m_state, central);
    // Start, pause and stop use the same controller calls as the task menu.
    m_status->onStart = [this] { m_tasks->_startParsing(); };
    m_status->onTogglePause = [this] { m_tasks->_togglePause(); };
    m_status->onStop = [this] { m_tasks->_stopTask(); };
    m_status->onImportLedger = [this] { m_files->_importLedger(); };
    // A second export menu, built apart from the one on the menu bar and with the other flag
    // value.
    QMenu* statusExport = m_export->buildExportMenu(true, m_status);
    applyMenuEntryFont(statusExport);
    m_status->setExportMenu(statusExport);
    return m_status;
}

// Needs the finished frame and the controllers. The log lines, template selection and file restore
// are started directly, while the launch arguments and the update check wait for the event loop.
void MainWindow::initState() {
    _appendLocal(QString::fromUtf8("info"), QString::fromUtf8("欢迎使用 ") + kWindowTitle);
    _appendLocal(QString::fromUtf8("info"), QString::fromUtf8("图纸数据全程本地处理，不上传云端"));
    // After the first frame: the launch arguments.
    QTimer::singleShot(0, this, [this] {
        // Although this timer is set up before the restore call below, it fires only when control
        // is back in the event loop. The launch paths are therefore handled after that call has
        // returned.
        _handleLaunchArgs(QCoreApplication::arguments());
        m_assist->_notifyShortcutCreated();
        // Later starts of the client hand their paths to this window.
        if (SingleInstance* instance = SingleInstance::current()) {
            // Connected before the pending paths are taken, so later requests arrive by signal and
            // earlier ones through the loop below.
            connect(instance, &SingleInstance::openRequested, this, &MainWindow::receiveHandOver);
            for (const QStringList& paths : instance->takePending()) receiveHandOver(paths);
        }
    });
    m_templates->_loadTplSelection();
    m_files->_restoreTaskFiles();
    // The updater stops this window's engine before it replaces files.
    QPointer<ProcessCommunicator> link(m_communicator.get());
    // The slot is process-wide and may be called at any time, so it holds a guarded pointer to the
    // link and no pointer to the window. dispose empties it again.
    engineStopHook() = [link] { return stopEngine(link); };
    // After the first frame: the silent update check, a few seconds later, not awaited.
    QTimer::singleShot(0, this, [this] {
        // Nesting the timers makes the delay count from the running event loop and not from
        // construction, so slow start-up work does not use it up. With this window as context,
        // neither timer fires after its destruction.
        QTimer::singleShot(kSilentCheckDelayMs, this, [this] { m_updates->checkAndPrompt(true); });
    });
}

// The check the user asks for passes false, where the silent one after start-up passes true.
void MainWindow::_checkUpdate() { m_updates->checkAndPrompt(false); }

void MainWindow::_appendLocal(const QString& level, const QString& message) { m_logs->_appendLocal(level, message); }

void MainWindow::_snack(const QString& text) {
    if (m_snack) m_snack->show(text);
}

// Launch arguments are reduced to paths here and then take the same route as paths handed over by
// a later start.
void MainWindow::_handleLaunchArgs(const QStringList& args) { openLaunchPaths(SingleInstance::openPaths(args)); }

void MainWindow::openLaunchPaths(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Arguments that name neither an existing file nor an existing folder are skipped without
        // a message, and the remaining ones are still handled.
        if (path.isEmpty() || !(info.isFile() || info.isDir())) continue;
        // Paths are added one at a time, so the message concerns a single path and does not hold
        // up the others.
        if (!m_files->addNew({path})) _snack(QString::fromUtf8("未找到匹配的图纸文件（dxf/dwg/pdf）"));
        _appendLocal(QString::fromUtf8("info"), QString::fromUtf8("右键菜单导入：") + path);
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The first pass limits the strip at once with the heights known now; the queued one corrects
    // it.
    limitLogStrip();
    // Again once the new size is laid out (the settings panel's height settles then).
    QTimer::singleShot(0, this, [self = QPointer<MainWindow>(this)] {
        if (self) self->limitLogStrip();
    });
}

// The margin and gap constants repeat values set elsewhere: 24 is the work area's top and bottom
// margin of 12 each, and 10 is the right column's spacing. A change in buildWorkArea or
// buildRightColumn has to be repeated here.
void MainWindow::limitLogStrip() {
    // What the preview/result column and the open log list share: the central
    // height less the fixed bars, the work area's margins, the settings panel and its gap.
    constexpr int kWorkMargins = 24, kColumnGap = 10, kLogHeader = 32;
    constexpr int kSplitWanted = 360;  // a preview of 180 and the results' 170 with the handle
    const int central = height() - (menuBar()->isVisible() ? menuBar()->sizeHint().height() : 0);
    // The bars have fixed heights; the settings panel its laid-out one once shown.
    const int settings = m_settings->height() > 0 && m_settings->isVisible() ? m_settings->height()
                                                                             : m_settings->sizeHint().height();
    // For a fixed-height bar the maximum is its real height; a bar without one would report Qt's
    // huge default and ruin the sum. As an example, a central height of 876 with bars of 48 and 40
    // and settings of 120 leaves 876 - 48 - 40 - 32 - 24 - 120 - 10 = 602, so the log list may
    // take 602 - 360 = 242.
    const int shared = central - m_titleBar->maximumHeight() - m_status->maximumHeight() - kLogHeader - kWorkMargins
                       - settings - kColumnGap;
    m_logPanel->setBodyLimit(shared - kSplitWanted);
}

void MainWindow::receiveHandOver(const QStringList& paths) {
    openLaunchPaths(paths);
    // The window the user asked for comes to the front.
    if (QWidget* top = window()) {
        // Raising does not restore a minimized window, so that happens first. The call goes to the
        // top-level window because this frame is normally only a child inside it.
        if (top->isMinimized()) top->showNormal();
        top->raise();
        top->activateWindow();
    }
}

void MainWindow::cancelTaskTimers() { m_tasks->cancelTimers(); }

void MainWindow::dispose() {
    // Teardown may be requested more than once, the destructor included. After the first pass the
    // link has been released, so a second pass must not reach the code below.
    if (m_disposed) return;
    m_disposed = true;
    // Emptied before the link is given up, so that the updater finds no stop function belonging to
    // a closed window.
    engineStopHook() = nullptr;
    cancelTaskTimers();
    // Cleared directly, without tasksChanged, so the views are not asked to refresh during
    // teardown.
    m_state->activeTasks.clear();
    // Stop the engine without waiting; the link deletes itself once the process is gone.
    ProcessCommunicator* link = m_communicator.release();
    // The link must outlive the window while its stop is still running, which is why ownership was
    // released above. The continuation captures only the link, never the window, and deleteLater
    // leaves the deletion to the event loop instead of destroying the object inside its own call.
    link->stopBackend().then([link] { link->deleteLater(); });
}

void MainWindow::onWindowClose() {
    cancelTaskTimers();
    exitHandler()(0);
}

void MainWindow::_exitApp() {
    // Leaving through the menu does not pass through the root window's closeEvent, so the geometry
    // is stored here. When this frame is itself the top-level window, there is no enclosing window
    // to remember and the step is skipped.
    if (QWidget* top = window(); top && top != this) rememberWindowGeometry(top);
    exitHandler()(0);
}

}  // namespace kovela
