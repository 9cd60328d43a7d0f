/*
 * Keeps the task's file list in step with the saved configuration. Files from the pickers, folders
 * and ledger imports go through one route, which filters them against the current list, updates
 * the state and then saves. Restoring runs the other way, from configuration to state, and only
 * fills an empty list. Saving is started without being awaited, so the list changes at once and
 * does not wait for the store.
 */
#include "files_controller.h"

#include <QPointer>

#include "models/file_entry.h"
#include "services/config_manager.h"
#include "services/desktop.h"
#include "services/errors.h"
#include "services/process_communicator.h"
#include "ui/main_state.h"
#include "services/prompter.h"

namespace kovela {

namespace {
const QString kNothingFound = QString::fromUtf8("未找到匹配的图纸文件（dxf/dwg/pdf）");
}

FilesController::FilesController(const ControllerContext& context) : ControllerBase(context) {}

bool FilesController::addNew(const QStringList& paths) {
    MainState* state = m_state;
    // The current list is passed in so that only new entries come back; `recursive` is the state's
    // setting for the search.
    const QList<FileEntry> added = collectNewEntries(paths, state->files, state->recursive);
    if (added.isEmpty()) return false;
    state->setFiles(state->files + added);
    // The task is not awaited. The coroutine runs at once up to its first suspension, so
    // config.taskFiles already matches the list when control returns here.
    _persistFiles();
    return true;
}

void FilesController::_addFromPaths(const QStringList& paths) {
    if (!addNew(paths)) snack(kNothingFound);
}

QCoro::Task<> FilesController::_persistFiles() {
    AppConfig& config = ConfigManager::instance().config;
    // The stored list is rebuilt from the state instead of being appended to, so additions and
    // clearing use the same code and removed paths do not linger.
    config.taskFiles.clear();
    for (const FileEntry& e : m_state->files) config.taskFiles << e.path;
    try {
        co_await ConfigManager::instance().save();
    } catch (const std::exception&) {
        // The in-memory list is already changed; a store failure is the store's concern.
    }
}

void FilesController::_restoreTaskFiles() {
    MainState* state = m_state;
    const QStringList& stored = ConfigManager::instance().config.taskFiles;
    // A list that already has files wins over the stored one, so restoring cannot overwrite what
    // was added earlier.
    if (stored.isEmpty() || !state->files.isEmpty()) return;
    QList<FileEntry> restored;
    restored.reserve(stored.size());
    // Paths are taken as stored, without the filtering that new files get, and nothing is saved
    // back because the configuration already holds them.
    for (const QString& p : stored) restored.append(FileEntry{p});
    state->setFiles(std::move(restored));
}

QCoro::Task<> FilesController::_menuAddFiles() {
    QPointer<FilesController> self(this);
    // Built before the await: brace-initialised temporaries across co_await trip GCC 12.
    QStringList extensions;
    extensions << QString::fromUtf8("dxf") << QString::fromUtf8("dwg") << QString::fromUtf8("pdf");
    const auto picked =
        co_await m_prompter->openFiles(QString::fromUtf8("添加文件"), extensions, m_state->lastPickerFolder);
    // self must be tested before m_state is used below, as the controller may have gone while the
    // picker was open. A cancelled picker leaves the list alone.
    if (!self || !picked) co_return;
    _addFromPaths(pickedPaths(*picked, m_state->lastPickerFolder));
}

QCoro::Task<> FilesController::_menuAddFolder() {
    QPointer<FilesController> self(this);
    const auto folder = co_await m_prompter->pickFolder(QString::fromUtf8("添加文件夹"), m_state->lastPickerFolder);
    if (!self || !folder) co_return;
    // No braced lists inside coroutines: GCC 12 miscompiles their backing arrays.
    _addFromPaths(QStringList(pickedFolder(*folder, m_state->lastPickerFolder)));
}

QCoro::Task<> FilesController::_importLedger() {
    QPointer<FilesController> self(this);
    // No separate self test is needed, since ensureEngine also answers false when the controller
    // has gone.
    if (!co_await ensureEngine()) co_return;
    QStringList extensions;
    // xls as well: the engine reads the older workbook format too.
    extensions << QString::fromUtf8("xlsx") << QString::fromUtf8("csv") << QString::fromUtf8("xls");
    const auto picked = co_await m_prompter->openFile(QString::fromUtf8("导入台账清单"), extensions, m_state->lastPickerFolder);
    if (!self || !picked || picked->isEmpty()) co_return;

    const QString failed = QString::fromUtf8("台账导入失败：");
    LedgerImport reply;
    // Carries an exception's text out of the try block, so the lifetime test below comes before
    // any message for either outcome.
    QString failure;
    try {
        reply = co_await m_link->importLedger(*picked);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        snack(failed + failure);
        co_return;
    }
    // The call itself worked but the engine refused the ledger; this is separate from the
    // exception case above and has its own error text.
    if (!reply.success) {
        snack(failed + reply.error.value_or(QString::fromUtf8("未知错误")));
        co_return;
    }
    // The count is what the engine named, not what was new to the list.
    const QString count = QString::number(reply.files.size());
    _addFromPaths(reply.files);
    snack(QString::fromUtf8("台账导入完成：") + count + QString::fromUtf8(" 个图纸文件已加入任务列表"));
    log(QString::fromUtf8("info"), QString::fromUtf8("导入台账清单：") + count + QString::fromUtf8(" 个文件"));
}

void FilesController::_menuClearFiles() {
    m_state->setFiles({});
    // Saves the empty list too, otherwise the next restore would bring the cleared files back.
    _persistFiles();
}

}  // namespace kovela
