/*
 * Judges whether a drawing looks complete and how long it must stay still first.
 * drawingEndMarker() picks a test by extension and runs it on the bytes fileTail() returns. The
 * two duration functions turn size and base seconds into waits, the longer built on the shorter.
 * Nothing is kept between calls.
 */
#include "hotfolder/arrival_check.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "common/plain_text.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

constexpr std::streamoff kTailBytes = 1024;
constexpr double kBytesPerExtraBase = 16.0 * 1024 * 1024;  // one more base window per 16 MiB

std::string fileTail(const fs::path& file, bool& ok) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    const std::streamoff size = in.tellg();
    // A file shorter than the tail is read from its start: 300 bytes give max(0, 300 - 1024) = 0.
    const std::streamoff from = std::max<std::streamoff>(0, size - kTailBytes);
    in.seekg(from);
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    ok = static_cast<bool>(in) || in.gcount() == static_cast<std::streamsize>(tail.size());
    return tail;
}

// ASCII DXF ends "0\nEOF\n", binary DXF "…EOF\0"; writers may pad the end with
// blanks, NULs or a DOS end-of-file byte.
bool dxfEndsWithEof(std::string tail) {
    while (!tail.empty()) {
        const char c = tail.back();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == '\x1a') tail.pop_back();
        else break;
    }
    // After trimming, EOF on a line of its own passes, while a tail ending in NOEOF is refused for
    // the O before it.
    if (tail.size() < 3 || tail.compare(tail.size() - 3, 3, "EOF") != 0) return false;
    // The value must stand on its own: "...\nEOF" in ASCII, or a NUL-ended group in binary.
    return tail.size() == 3 || tail[tail.size() - 4] == '\n' || tail[tail.size() - 4] == '\0' ||
           tail[tail.size() - 4] == ' ';
}

}  // namespace

EndMarker drawingEndMarker(const fs::path& file) {
    const std::string ext = asciiLower(file.extension().string());
    if (ext != ".dxf" && ext != ".pdf") return EndMarker::NotUsed;
    bool ok = false;
    const std::string tail = fileTail(file, ok);
    if (!ok) return EndMarker::Missing;
    if (ext == ".pdf") return tail.find("%%EOF") != std::string::npos ? EndMarker::Present : EndMarker::Missing;
    return dxfEndsWithEof(tail) ? EndMarker::Present : EndMarker::Missing;
}

std::chrono::steady_clock::duration settleWindow(std::uintmax_t size, double baseSeconds) {
    // A 2 s base gives 2 * (1 + 2) = 6 s at 32 MiB; from 112 MiB on the extra stays at 7, so 16 s.
    const double extra = std::min(7.0, static_cast<double>(size) / kBytesPerExtraBase);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(baseSeconds * (1.0 + extra)));
}

std::chrono::steady_clock::duration incompleteGiveUp(std::uintmax_t size, double baseSeconds) {
    // With a 2 s base a tiny file gets about 30 s; a 0.1 s base would give 1.5 s, which the floor
    // raises to 3 s.
    return std::max<std::chrono::steady_clock::duration>(settleWindow(size, baseSeconds) * 15, std::chrono::seconds(3));
}

}  // namespace kovela
