#pragma once
// Process-wide slots that cross subsystems.
#include <functional>
#include <qcoro/qcorotask.h>

namespace kovela::hooks {

// Holds the main window's stopBackend; empty until the main window starts.
// The updater calls it before it replaces files.
std::function<QCoro::Task<>()>& engineStop();

}  // namespace kovela::hooks
