#pragma once
// Where the engine keeps its state: templates, snapshots, caches, rendered pages.
// Linux and other freedesktop systems: $XDG_DATA_HOME/kovela, falling back to
// ~/.local/share/kovela; Windows: %LOCALAPPDATA%\kovela.

#include <filesystem>

namespace kovela {

// The folder is not created here; callers create what they write into.
std::filesystem::path engineDataDir();

}  // namespace kovela
