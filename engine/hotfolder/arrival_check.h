#pragma once
// When a drawing that appears in a watched folder is whole. A copy in progress
// keeps changing the file's size and modification time, but a copy over a
// slow network can pause for seconds: so the file must also end the way a
// complete file of its kind ends (DXF with its EOF group, PDF with %%EOF)
// before it is read. Kinds without an end marker (DWG) rely on stillness.

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace kovela {

enum class EndMarker { Present, Missing, NotUsed };

// Reads the last kilobyte of the file. A file that cannot be read counts as
// Missing (it is looked at again later).
EndMarker drawingEndMarker(const std::filesystem::path& file);

// How long size and modification time must stay still: `base` for small
// files, growing with the size (a large copy stalls longer), at most 8 × base.
std::chrono::steady_clock::duration settleWindow(std::uintmax_t size, double baseSeconds);

// How long a still file without its end marker is waited for before it is
// read anyway (and most likely fails as the truncated file it is).
std::chrono::steady_clock::duration incompleteGiveUp(std::uintmax_t size, double baseSeconds);

}  // namespace kovela
