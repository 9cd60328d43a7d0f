#pragma once
#include <functional>
#include <qcoro/qcorotask.h>

#include "controller_base.h"

namespace kovela {

// The settings dialogs of the 设置 menu and the title bar: global settings,
// the hot folder, after-task actions and the shared template library.
class SettingsController : public ControllerBase {
    Q_OBJECT
public:
    explicit SettingsController(const ControllerContext& context);

    QCoro::Task<> _openSettings();
    QCoro::Task<> _openHotfolder();
    QCoro::Task<> _openAfterTask();
    QCoro::Task<> _openShareSettings();

private:
    void confirmSaved() const;
    std::function<void()> confirmSavedCallback();
    // A configuration that could not be written: the values stay in memory and the user is told.
    void saveFailed(const std::exception& e) const;
};

}  // namespace kovela
