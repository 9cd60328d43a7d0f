#pragma once
// Every export is written to a temporary file beside its target and renamed
// over it once complete; a rename the disk refuses is the export's failure.

#include "common/atomic_file.h"

namespace kovela {

// Commits the finished export; throws ExportError with the system's reason.
void commitExport(AtomicFile& file);

}  // namespace kovela
