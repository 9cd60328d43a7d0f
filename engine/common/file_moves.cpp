/*
 * Moves and copies files into a folder without replacing what is there, and builds file name stems
 * from free text. A move first tries a rename under successive numbered names; if the folder is on
 * another file system it becomes a copy followed by removal of the source. A copy goes to a hidden
 * temporary file in the destination folder, which is then placed by the same numbered rename. Both
 * therefore rest on renameNoReplace answering EEXIST for a taken name and EXDEV for another file
 * system, on every platform.
 */
#include "file_moves.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "atomic_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kovela {

namespace fs = std::filesystem;

namespace {

// Enough numbered names for any real folder; past this something is wrong.
constexpr int kMaxNumberedNames = 10000;

#ifndef _WIN32
// Renames without ever replacing `to`. Answers 0, or the errno of the failure.
int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    // Only these two codes mean that the call or its flag is unsupported. Any other is a real
    // answer, EEXIST and EXDEV among them, and goes to the caller.
    if (err != EINVAL && err != ENOSYS) return err;
    // A file system without RENAME_NOREPLACE: a hard link claims the name
    // atomically; where links are refused too, fall back to a checked rename.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    err = errno;
    // A taken name and another file system are final answers; other errors mean that hard links
    // are not available here.
    if (err == EEXIST || err == EXDEV) return err;
    if (::access(to.c_str(), F_OK) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void syncFile(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#else
int renameNoReplace(const fs::path& from, const fs::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING a taken name is refused, and without MOVEFILE_COPY_ALLOWED
    // a move to another volume fails instead of turning into a copy.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    DWORD e = GetLastError();
    // Translated to errno values because placeNoClobber tells its cases apart by them; every other
    // failure is reported as EIO.
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return EEXIST;
    if (e == ERROR_NOT_SAME_DEVICE) return EXDEV;
    return EIO;
}
void syncFile(const fs::path&) {}
#endif

// Copies source into a hidden temporary file in `folder`, synced to disk.
fs::path copyToTemp(const fs::path& source, const fs::path& folder) {
    static std::atomic<unsigned> counter{0};
    // Placed in the destination folder so that the later step to the final name is a rename within
    // one file system.
    fs::path temp = folder / (".kovela-copy-" + std::to_string(counter++) + "-" +
                              std::to_string(std::hash<std::string>{}(pathToUtf8(source)) % 100000) + ".part");
    std::error_code ec;
    if (!fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temp, ec);
        throwFileError("无法复制文件", source, ec ? ec.message() : "未知原因");
    }
    syncFile(temp);
    return temp;
}

// Gives `from` the first free numbered form of fileName in folder.
fs::path placeNoClobber(const fs::path& from, const fs::path& folder, const std::string& fileName,
                        int* crossDevice) {
    // Tries the rename itself for each name instead of looking first. With "a.dxf" and "a (2).dxf"
    // taken, n = 1 and n = 2 answer EEXIST and the file lands on "a (3).dxf".
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        fs::path to = folder / pathFromUtf8(numberedName(fileName, n));
        int err = renameNoReplace(from, to);
        if (err == 0) return to;
        if (err == EEXIST) continue;
        // Only a caller that passes `crossDevice` can handle this case, and it must test the flag
        // before using the empty path returned. With null, EXDEV is thrown like any other failure.
        if (err == EXDEV && crossDevice) {
            *crossDevice = 1;
            return {};
        }
        throwFileError("无法移动文件", from, std::strerror(err));
    }
    throwFileError("无法移动文件", from, "目标文件夹中同名文件过多");
}

void requireFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // This test decides, not the answer of create_directories, which is false for a folder that
    // already exists as well.
    if (!fs::is_directory(folder, ec)) throwFileError("无法创建文件夹", folder, ec ? ec.message() : "不是文件夹");
}

}  // namespace

std::string numberedName(const std::string& fileName, int n) {
    if (n <= 1) return fileName;
    std::size_t dot = fileName.rfind('.');
    // The number goes before the last dot, so "a.tar.gz" with n = 2 becomes "a.tar (2).gz". A name
    // whose only dot is the first character has no extension, and ".cfg" becomes ".cfg (2)".
    if (dot == std::string::npos || dot == 0) return fileName + " (" + std::to_string(n) + ")";
    return fileName.substr(0, dot) + " (" + std::to_string(n) + ")" + fileName.substr(dot);
}

fs::path copyNoClobber(const fs::path& source, const fs::path& folder, const std::string& fileName) {
    requireFolder(folder);
    fs::path temp = copyToTemp(source, folder);
    try {
        // On success the rename has used up the temporary file, so only the failure path has one
        // to remove.
        return placeNoClobber(temp, folder, fileName, nullptr);
    } catch (...) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
}

fs::path moveNoClobber(const fs::path& source, const fs::path& folder, const std::string& fileName) {
    requireFolder(folder);
    int crossDevice = 0;
    // Within one file system this is the whole move. Otherwise nothing has been moved yet, and the
    // copy below starts its numbering again from 1.
    fs::path placed = placeNoClobber(source, folder, fileName, &crossDevice);
    if (!crossDevice) return placed;
    // Another file system: the copy must be whole on disk before the source goes.
    placed = copyNoClobber(source, folder, fileName);
    std::error_code ec;
    if (!fs::remove(source, ec) || ec) {
        // The source could not be removed, so the copy is taken back; otherwise a failed move
        // would leave the file in both places.
        fs::remove(placed, ec);
        throwFileError("无法移动文件", source, "源文件无法删除");
    }
    return placed;
}

std::string safeFileStem(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // The range test comes first because strchr would also match a zero byte, at the end of
        // its list. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole.
        bool bad = c < 0x20 || c == 0x7f || std::strchr("/\\:*?\"<>|", c) != nullptr;
        out.push_back(bad ? '_' : static_cast<char>(c));
    }
    // Windows drops blanks and dots at the end of a name. For example "../a:b. " becomes ".._a_b.
    // " above and "_a_b" after trimming.
    auto isTrim = [](char c) { return c == ' ' || c == '.' || c == '\t'; };
    while (!out.empty() && isTrim(out.back())) out.pop_back();
    std::size_t start = 0;
    while (start < out.size() && isTrim(out[start])) ++start;
    out.erase(0, start);

    // Cut to 120 bytes without splitting a UTF-8 sequence.
    constexpr std::size_t kMaxBytes = 120;
    if (out.size() > kMaxBytes) {
        std::size_t cut = kMaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        // The cut may have exposed a new blank or dot at the end.
        out.resize(cut);
        while (!out.empty() && isTrim(out.back())) out.pop_back();
    }

    // Device names stay reserved whatever extension follows them.
    std::string base = out.substr(0, out.find('.'));
    // Windows ignores case in device names, so "con.v2" gives the base "CON" and comes out as
    // "_con.v2".
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::toupper(c); });
    static const std::array<const char*, 4> kDevices{"CON", "PRN", "AUX", "NUL"};
    bool reserved = std::find_if(kDevices.begin(), kDevices.end(), [&](const char* d) { return base == d; }) !=
                    kDevices.end();
    // Matches COM1 to COM9 and LPT1 to LPT9 only; "COM0" and "COM10" are ordinary names.
    if (base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
        base[3] <= '9')
        reserved = true;
    if (reserved) out.insert(out.begin(), '_');
    return out;
}

}  // namespace kovela
