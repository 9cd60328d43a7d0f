#pragma once
// Moving and copying drawings into folders the user named, for the hot folder
// and the after-task actions. Nothing here ever replaces an existing file: a
// name already taken becomes "name (2).ext", "name (3).ext", … and the claim on
// a name is made by the file system itself (no check-then-write race). A copy
// appears whole or not at all; a move across file systems copies, syncs, and
// only then removes the source.

#include <filesystem>
#include <string>

namespace kovela {

// "name.ext" for n = 1, else "name (n).ext".
std::string numberedName(const std::string& fileName, int n);

// Copies `source` into `folder` under `fileName` (or its next free numbered
// form) and answers the path written. Throws std::runtime_error with a
// readable reason; the source is never touched.
std::filesystem::path copyNoClobber(const std::filesystem::path& source, const std::filesystem::path& folder,
                                    const std::string& fileName);

// Moves `source` into `folder` under `fileName` (or its next free numbered
// form) and answers the new path. On failure the source is where it was.
std::filesystem::path moveNoClobber(const std::filesystem::path& source, const std::filesystem::path& folder,
                                    const std::string& fileName);

// Text made safe as a file name stem on every system: path separators, control
// characters and characters Windows refuses become "_", surrounding blanks and
// dots go, reserved device names (CON, NUL, COM1, …) get a leading "_", and the
// result is cut to 120 bytes on a character boundary. Empty when nothing usable
// is left.
std::string safeFileStem(const std::string& text);

}  // namespace kovela
