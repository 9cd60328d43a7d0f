#pragma once
// Texts handed to PowerShell as data, never as code.
#include <QString>

namespace kovela {

// A PowerShell single-quoted literal: only the quote itself is special there,
// and a doubled quote stands for one, so no text can end the literal early.
QString psQuoted(const QString& text);

}  // namespace kovela
