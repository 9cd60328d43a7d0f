/*
 * Commits a finished export and turns a std::runtime_error into an ExportError with the same
 * message.
 */
#include "export_commit.h"

#include <stdexcept>

#include "export_options.h"

namespace kovela {

void commitExport(AtomicFile& file) {
    try {
        file.commit();
    } catch (const std::runtime_error& e) {
        throw ExportError(e.what());
    }
}

}  // namespace kovela
