#pragma once
// The summary shown when a task ends: counts, time, where the output went, and
// for a stopped task what was left for "断点续跑...".
#include <QDialog>

#include "models/parsing_result.h"

namespace kovela {

// A new dialog (object name "completionDialog") with one "关 闭" button.
QDialog* makeCompletionDialog(const DrawingResultData& result, int recordCount, bool stopped, QWidget* parent);

}  // namespace kovela
