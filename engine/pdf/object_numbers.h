#pragma once
// Object numbers a PDF's size cannot hold. Poppler sizes its table of objects
// by the largest number a file names: an object header, the trailer's /Size
// or a cross-reference section. A few hundred bytes naming object 29,000,241
// made it fill over a gigabyte and spend a second on it. Every object takes
// bytes of the file, so a number above the file's size is no object but a
// damaged or hostile file; it is refused before poppler reads it.

#include <cstdint>
#include <string_view>

namespace kovela::pdf {

// However small the file, numbers up to this stand.
inline constexpr std::uint64_t kObjectsAnyFileMayName = 1u << 20;

// True when no object header ("12 0 obj"), /Size or cross-reference section
// ("xref 0 40") of `bytes` names an object number beyond the file's size, or
// beyond kObjectsAnyFileMayName for a smaller file.
bool objectNumbersFitFile(std::string_view bytes);

}  // namespace kovela::pdf
