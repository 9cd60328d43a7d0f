#pragma once
// Temporary files that a killed process left behind: AtomicFile names them
// ".<target>.tmp-<pid>-<n>" beside their target, and a process that dies
// before its rename (SIGKILL, power loss) never removes them. They are swept
// where they collect: the data folder at start, an export's folder after it.

#include <chrono>
#include <cstddef>
#include <string>
#include <filesystem>

namespace kovela {

// Removes files of that pattern in `folder` (and below it when `recursive`)
// whose process no longer runs and which have not been written for `quiet`.
// The engine's own data folder needs no quiet time; a folder that may be on a
// network share does, since another machine's engine may be writing there and
// its process ids mean nothing here. Answers how many were removed; never throws.
std::size_t sweepStaleTempFiles(const std::filesystem::path& folder, bool recursive,
                                std::chrono::seconds quiet = std::chrono::seconds{0});

// For folders that are not the engine's own.
inline constexpr std::chrono::seconds kForeignTempQuiet{600};

}  // namespace kovela
