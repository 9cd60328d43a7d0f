/*
 * Builds and removes the folder action's entries: small marked files below the user's data folder,
 * or registry values on Windows. Installing first checks the executable, then plans each file's
 * target and content in memory, checks the targets, and writes last, so that a failure can be
 * undone from the plan. Removing walks the same file table plus the former names. The marker text
 * links the two halves: the builders write it, and carriesMarker looks for it before a file is
 * overwritten or deleted.
 */
#include "platform/folder_menu.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "common/atomic_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kovela {

namespace fs = std::filesystem;

namespace {

// Present in every file we write; nothing without it is ever removed.
constexpr const char* kMarker = "kovela-folder-action";

// `executable` makes install add the execute bits after writing; for the other entries the mode is
// left as written.
struct MenuFile {
    fs::path relative;  // below the data folder
    bool executable;
};

// Install and uninstall both read this table, so a path dropped from it would no longer be found
// by uninstall unless it moves to formerMenuFiles().
const std::vector<MenuFile>& menuFiles() {
    static const std::vector<MenuFile> files = {
        {"applications/kovela-open-folder.desktop", false},
        {"kio/servicemenus/kovela-open-folder.desktop", true},  // KDE wants service menus executable
        {fs::path("nautilus/scripts") / fs::path(u8"CADKovela解析"), true},
        {"nemo/actions/kovela-open-folder.nemo_action", false},
    };
    return files;
}

std::string utf8(const fs::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// `exec` must already have gone through desktopExecArgument. The field code %f is added outside
// that quoting, because a doubled or quoted % would not be replaced by the folder.
std::string desktopEntry(const std::string& exec) {
    std::ostringstream o;
    o << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=" << kFolderMenuTitle << "\n"
      << "Comment=解析文件夹中的 DXF、DWG、PDF 图纸\n"
      << "Exec=" << exec << " --open %f\n"
      << "MimeType=inode/directory;\n"
      << "Icon=" << kFolderMenuIcon << "\n"
      << "NoDisplay=true\n"
      << "Terminal=false\n"
      << "X-Kovela-Marker=" << kMarker << "\n";
    return o.str();
}

// The name in Actions= must match the one in the [Desktop Action ...] group header, which is how
// KDE finds the title and command.
std::string kdeServiceMenu(const std::string& exec) {
    std::ostringstream o;
    o << "[Desktop Entry]\n"
      << "Type=Service\n"
      << "MimeType=inode/directory;\n"
      << "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
      << "Actions=kovelaOpenFolder;\n"
      << "X-Kovela-Marker=" << kMarker << "\n\n"
      << "[Desktop Action kovelaOpenFolder]\n"
      << "Name=" << kFolderMenuTitle << "\n"
      << "Icon=" << kFolderMenuIcon << "\n"
      << "Exec=" << exec << " --open %f\n";
    return o.str();
}

// Takes the plain path, not the desktop-escaped one, since the script is read by a shell and
// shellQuoted does the quoting. The empty IFS and `read -r` keep blanks and backslashes in folder
// names, and the trailing & lets the loop go on to the next folder without waiting for the client.
std::string nautilusScript(const std::string& exe) {
    std::ostringstream o;
    o << "#!/bin/sh\n"
      << "# " << kMarker << ": opens each selected folder in CADKovela\n"
      << "printf '%s' \"$NAUTILUS_SCRIPT_SELECTED_FILE_PATHS\" | while IFS= read -r dir; do\n"
      << "  [ -d \"$dir\" ] && " << shellQuoted(exe) << " --open \"$dir\" &\n"
      << "done\n";
    return o.str();
}

std::string nemoAction(const std::string& exec) {
    std::ostringstream o;
    o << "[Nemo Action]\n"
      << "Name=" << kFolderMenuTitle << "\n"
      << "Comment=解析文件夹中的 DXF、DWG、PDF 图纸\n"
      << "Exec=" << exec << " --open %F\n"
      << "Icon-Name=" << kFolderMenuIcon << "\n"
      << "Selection=s\n"
      << "Extensions=dir;\n"
      << "X-Kovela-Marker=" << kMarker << "\n";
    return o.str();
}

// Names earlier versions wrote; removed (when they carry the marker) once the
// current entries are in place, and by uninstall.
const std::vector<fs::path>& formerMenuFiles() {
    static const std::vector<fs::path> files = {fs::path("nautilus/scripts") / fs::path(u8"用 CADKovela 解析")};
    return files;
}

// A file that cannot be opened yields empty text and so counts as not ours: install refuses to
// replace it and uninstall leaves it in place.
bool carriesMarker(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str().find(kMarker) != std::string::npos;
}

#ifdef _WIN32
constexpr const wchar_t* kRegistryKey = L"Software\\Classes\\Directory\\shell\\CADKovela";

// Creates the key when it is missing. A null `name` sets the key's default value, which is where
// Explorer looks for the menu title and the command.
void setRegistryString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        throw FolderMenuError("无法写入注册表");
    // The length is in bytes and includes the closing null: a value of 4 characters is passed as
    // (4 + 1) * 2 = 10 bytes.
    LONG rc = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) throw FolderMenuError("无法写入注册表");
}
#endif

}  // namespace

// A relative XDG_DATA_HOME is ignored and HOME is tried next. With neither usable the path is
// empty, which install reports as an error and uninstall answers with an empty list.
fs::path userDataHome() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute()) return x;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share";
    return {};
}

// Two passes, in this order: a$b becomes "a\$b" with its quotes, then "a\\$b". A single backslash
// ends up as four, and 50% becomes "50%%".
std::string desktopExecArgument(const std::string& arg) {
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The value as a whole is a desktop string: its backslashes are escaped once more.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// A single quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
// added and the string opened again: it's becomes 'it'\''s'. Empty input gives '', which is still
// one argument.
std::string shellQuoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::vector<fs::path> installFolderMenu(const fs::path& exe, const fs::path& dataHome) {
    std::error_code ec;
    if (exe.empty() || !exe.is_absolute()) throw FolderMenuError("客户端程序路径应为完整路径");
    if (!fs::is_regular_file(exe, ec)) throw FolderMenuError("客户端程序不存在：" + utf8(exe));
    std::string exeText = utf8(exe);
    // A line break would end the Exec= line early and turn the rest of the path into a line of its
    // own.
    if (exeText.find_first_of("\n\r") != std::string::npos) throw FolderMenuError("客户端程序路径含换行符");
#ifdef _WIN32
    (void)dataHome;
    // Explorer puts the folder in place of %1; the quotes keep a path with blanks in one argument.
    std::wstring command = L"\"" + exe.wstring() + L"\" --open \"%1\"";
    std::wstring key = kRegistryKey;
    try {
        setRegistryString(HKEY_CURRENT_USER, key, nullptr, std::wstring(L"CADKovela解析"));
        setRegistryString(HKEY_CURRENT_USER, key, L"Icon", L"\"" + exe.wstring() + L"\"");
        setRegistryString(HKEY_CURRENT_USER, key + L"\\command", nullptr, command);
    } catch (const FolderMenuError&) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kRegistryKey);  // no entry without its command
        throw;
    }
    return {fs::path(L"HKCU") / key};
#else
    if (dataHome.empty()) throw FolderMenuError("找不到用户数据目录（HOME 未设置）");
    std::string exec = desktopExecArgument(exeText);
    struct Planned {
        fs::path target;
        std::string content;
        bool executable;
        std::optional<std::string> previous;  // our own earlier version, restored on undo
    };
    std::vector<Planned> plan;
    // The content is chosen by file name for Nemo and by parent folder for KDE and Nautilus,
    // because the KDE and the plain desktop entry share a file name. Anything unmatched gets the
    // plain desktop entry, so a new kind in menuFiles() needs its own branch here.
    for (const MenuFile& f : menuFiles()) {
        Planned p{dataHome / f.relative, {}, f.executable, std::nullopt};
        if (f.relative.filename() == "kovela-open-folder.nemo_action") p.content = nemoAction(exec);
        else if (f.relative.parent_path().filename() == "servicemenus") p.content = kdeServiceMenu(exec);
        else if (f.relative.parent_path().filename() == "scripts") p.content = nautilusScript(exeText);
        else p.content = desktopEntry(exec);
        plan.push_back(std::move(p));
    }
    // Every target is checked before any is written: a same-named file that is
    // not ours is the user's, and leaves all of them untouched.
    for (Planned& p : plan) {
        if (!fs::exists(p.target, ec)) continue;
        if (!fs::is_regular_file(p.target, ec) || !carriesMarker(p.target))
            throw FolderMenuError("已存在同名文件，未覆盖：" + utf8(p.target));
        std::ifstream in(p.target, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        p.previous = ss.str();
    }
    // Written one by one; a write that fails takes back the ones before it, so
    // the file managers show either the whole action or what was there before.
    std::vector<fs::path> written;
    std::vector<fs::path> madeDirs;
    // `count` includes the entry that failed, since its file may already be written when setting
    // its mode fails: a failure at index 2 calls undo(3), which handles 2, 1 and 0. Errors are
    // swallowed so that one failed step does not stop the rest.
    auto undo = [&](std::size_t count) {
        std::error_code e;
        for (std::size_t i = count; i-- > 0;) {
            if (plan[i].previous) {
                try {
                    writeFileAtomic(plan[i].target, *plan[i].previous);
                } catch (const std::exception&) {
                }
            } else {
                fs::remove(plan[i].target, e);
            }
        }
        // Parents stand before children in madeDirs, so going backwards removes the deepest folder
        // first and leaves its parent empty in turn.
        for (auto it = madeDirs.rbegin(); it != madeDirs.rend(); ++it) fs::remove(*it, e);  // only when empty
    };
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const Planned& p = plan[i];
        try {
            // Has to be collected before create_directories, as afterwards nothing is missing. The
            // walk goes upwards, so it finds nemo/actions before nemo; appending it in reverse
            // puts nemo first.
            std::vector<fs::path> missing;
            for (fs::path d = p.target.parent_path(); !d.empty() && !fs::exists(d, ec) && d != d.parent_path();
                 d = d.parent_path())
                missing.push_back(d);
            fs::create_directories(p.target.parent_path());
            madeDirs.insert(madeDirs.end(), missing.rbegin(), missing.rend());
            writeFileAtomic(p.target, p.content);
            // The bits are added to the mode the file has. A failure here lands in the same catch
            // as a failed write and undoes this file too.
            if (p.executable)
                fs::permissions(p.target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                fs::perm_options::add);
        } catch (const std::exception& e) {
            undo(i + 1);
            throw FolderMenuError("无法写入：" + utf8(p.target) + "（" + e.what() + "），已撤销本次写入的全部菜单文件");
        }
        written.push_back(p.target);
    }
    // Reached once all current entries are written. Errors go to `ec`, so a former file that
    // cannot be deleted does not fail the install.
    for (const fs::path& former : formerMenuFiles()) {
        fs::path target = dataHome / former;
        if (fs::is_regular_file(target, ec) && carriesMarker(target)) fs::remove(target, ec);
    }
    return written;
#endif
}

std::vector<fs::path> uninstallFolderMenu(const fs::path& dataHome) {
#ifdef _WIN32
    (void)dataHome;
    RegDeleteTreeW(HKEY_CURRENT_USER, kRegistryKey);
    return {fs::path(L"HKCU") / kRegistryKey};
#else
    std::vector<fs::path> removed;
    if (dataHome.empty()) return removed;
    std::error_code ec;
    std::vector<fs::path> targets;
    for (const MenuFile& f : menuFiles()) targets.push_back(dataHome / f.relative);
    for (const fs::path& former : formerMenuFiles()) targets.push_back(dataHome / former);
    // The order of the tests matters: the delete is reached only for a regular file with the
    // marker. A missing, foreign or undeletable file is left out of the answer, so a second
    // uninstall simply returns an empty list.
    for (const fs::path& target : targets)
        if (fs::is_regular_file(target, ec) && carriesMarker(target) && fs::remove(target, ec)) removed.push_back(target);
    return removed;
#endif
}

}  // namespace kovela
