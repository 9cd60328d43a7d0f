#pragma once
// The file manager's folder action "CADKovela解析", which starts the client
// with --open <folder>. On Linux it is a set of small files in the user's data
// folder, one per file manager family: a desktop entry for folders (any
// freedesktop file manager's "open with"), a KDE service menu, a Nautilus
// script and a Nemo action. Each carries a marker line, and removal deletes
// only files that carry it. On Windows it is the per-user registry entry for
// folders.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovela {

class FolderMenuError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name the help and the beginner's guide tell the user to look for.
inline constexpr const char* kFolderMenuTitle = "CADKovela解析";
// The client's icon in the user's icon theme (the client installs it at start-up).
inline constexpr const char* kFolderMenuIcon = "cadkovela";

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path userDataHome();

// Writes the entries for the client executable `exe` (an existing file, full
// path), all or none: every target is checked before the first is written,
// and a failed write undoes the others. Answers the files written. Throws
// FolderMenuError.
std::vector<std::filesystem::path> installFolderMenu(const std::filesystem::path& exe,
                                                     const std::filesystem::path& dataHome);
// Removes the entries install wrote; answers the files removed.
std::vector<std::filesystem::path> uninstallFolderMenu(const std::filesystem::path& dataHome);

// Quoting by the Desktop Entry rules: the argument in double quotes with ", `,
// $ and \ escaped, % doubled, then the string-value escape of backslashes.
std::string desktopExecArgument(const std::string& arg);
// The argument in single quotes for a POSIX shell.
std::string shellQuoted(const std::string& arg);

}  // namespace kovela
