#include "main_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "constants.h"
#include "controllers/files_controller.h"
#include "controllers/log_controller.h"
#include "hooks.h"
#include "main_state.h"
#include "prompter.h"
#include "services/config_manager.h"
#include "services/process_communicator.h"
#include "snack_bar.h"
#include "widgets/log_panel.h"

namespace kovela {

namespace {
constexpr int kUpdateCheckDelayMs = 3000;
}

std::function<void(int)>& MainWindow::exitHandler() {
    static std::function<void(int)> s_exit = [](int code) {
        // End at once: no destructors, no stop request to the engine. The engine
        // sees its standard input close and ends by itself.
        std::fflush(nullptr);
        std::_Exit(code);
    };
    return s_exit;
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      m_state(new MainState(this)),
      m_communicator(std::make_unique<ProcessCommunicator>()),
      m_prompter(std::make_unique<DialogPrompter>(this)),
      m_logs(new LogController(this)),
      m_files(new FilesController(this)) {
    setObjectName(QString::fromUtf8("mainWindow"));
    setWindowFlag(Qt::Widget);
    const AppConfig& config = ConfigManager::instance().config;
    m_state->recursive = config.recursiveScan;
    m_state->enableBom = config.enableBom;
    buildFrame();
    initState();
}

MainWindow::~MainWindow() { dispose(); }

void MainWindow::setPrompter(std::unique_ptr<Prompter> prompter) { m_prompter = std::move(prompter); }

void MainWindow::buildFrame() {
    auto* fileMenu = menuBar()->addMenu(QString::fromUtf8("文件"));
    fileMenu->addAction(QString::fromUtf8("添加文件"), this, [this] { m_files->_menuAddFiles(); });
    fileMenu->addAction(QString::fromUtf8("添加文件夹"), this, [this] { m_files->_menuAddFolder(); });
    fileMenu->addAction(QString::fromUtf8("清空列表"), this, [this] { m_files->_menuClearFiles(); });
    fileMenu->addSeparator();
    fileMenu->addAction(QString::fromUtf8("退出"), this, &MainWindow::_exitApp);
    auto* helpMenu = menuBar()->addMenu(QString::fromUtf8("帮助"));
    helpMenu->addAction(QString::fromUtf8("导出诊断包"), this, [this] { m_logs->_exportDiagnostic(); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* workArea = new QWidget(central);
    workArea->setObjectName(QString::fromUtf8("workArea"));
    layout->addWidget(workArea, 1);
    m_logPanel = new LogPanel(m_state, central);
    m_logPanel->onToggle = [this](bool on) { m_state->setLogExpanded(on); };
    m_logPanel->onClear = [this] { m_state->clearLogs(); };
    m_logPanel->onSave = [this] { m_logs->_saveLogsAs(); };
    layout->addWidget(m_logPanel);
    setCentralWidget(central);

    auto* status = new QLabel(m_state->statusText, this);
    status->setObjectName(QString::fromUtf8("statusText"));
    statusBar()->addWidget(status, 1);
    connect(m_state, &MainState::statusChanged, status, [this, status] { status->setText(m_state->statusText); });

    m_snack = new SnackBar(this);
}

void MainWindow::initState() {
    _appendLocal(QString::fromUtf8("info"), QString::fromUtf8("欢迎使用 ") + kWindowTitle);
    _appendLocal(QString::fromUtf8("info"), QString::fromUtf8("图纸数据全程本地处理，不上传云端"));
    QPointer<MainWindow> self(this);
    // After the first frame, in this order: launch arguments, then the update timer.
    QTimer::singleShot(0, this, [this] { _handleLaunchArgs(QCoreApplication::arguments()); });
    if (loadTplSelectionHook) loadTplSelectionHook();
    m_files->_restoreTaskFiles();
    ProcessCommunicator* link = m_communicator.get();
    hooks::engineStop() = [link]() -> QCoro::Task<> { co_await link->stopBackend(); };
    QTimer::singleShot(0, this, [this] {
        QTimer::singleShot(kUpdateCheckDelayMs, this, [this] {
            if (silentUpdateCheckHook) silentUpdateCheckHook();
        });
    });
}

void MainWindow::_appendLocal(const QString& level, const QString& message) { m_logs->_appendLocal(level, message); }

void MainWindow::_snack(const QString& text) { m_snack->show(text); }

QCoro::Task<bool> MainWindow::_ensureBackend() {
    QPointer<MainWindow> self(this);
    try {
        co_await m_communicator->startBackend();
        co_return bool(self);
    } catch (const std::exception& e) {
        if (!self) co_return false;
        _appendLocal(QString::fromUtf8("error"), QString::fromUtf8("计算引擎启动失败：") + errorText(e));
        _snack(QString::fromUtf8("计算引擎启动失败"));
        co_return false;
    }
}

void MainWindow::_handleLaunchArgs(const QStringList& args) {
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != QLatin1String("--open")) continue;
        const QString path = args[i + 1];
        const QFileInfo info(path);
        if (path.isEmpty() || !(info.isFile() || info.isDir())) continue;
        if (!m_files->addNew({path})) _snack(QString::fromUtf8("未找到匹配的图纸文件（dxf/dwg/pdf）"));
        _appendLocal(QString::fromUtf8("info"), QString::fromUtf8("右键菜单导入：") + path);
        // The path is examined again as an ordinary argument by the loop.
    }
}

void MainWindow::cancelTaskTimers() {
    // Task poll timers are children of the task controller; nothing runs yet at this stage.
}

void MainWindow::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    cancelTaskTimers();
    if (hooks::engineStop()) hooks::engineStop() = nullptr;
    // Stop the engine without waiting; the link deletes itself once the process is gone.
    ProcessCommunicator* link = m_communicator.release();
    link->stopBackend().then([link] { link->deleteLater(); });
}

void MainWindow::onWindowClose() {
    cancelTaskTimers();
    exitHandler()(0);
}

void MainWindow::_exitApp() { exitHandler()(0); }

}  // namespace kovela
