#pragma once
// Which legacy code page a drawing's texts are written in, judged from the
// texts themselves. Used when the header names no $DWGCODEPAGE, or names one
// the bytes contradict (writers that declare ANSI_1252 and write GBK).
//
// Every candidate page decodes a bounded sample of the file's non-ASCII lines;
// a page scores by how valid and how plausible the result is: double-byte
// pages by the zones their characters fall in (the common characters of
// GB2312, Big5, JIS level 1 and the Hangul syllables score, rare zones and
// user-defined ones cost) and by a short list of frequent characters;
// single-byte pages by whether the letters form words (an accented letter
// beside ASCII letters, a Cyrillic word without a capital inside it) rather
// than the long runs of symbols that double-byte text gives there.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kovela::dxf {

// Distinct lines of the file that hold non-ASCII bytes, from its start, up
// to about maxBytes in all. Views into `data`.
std::vector<std::string_view> nonAsciiLines(const char* data, std::size_t size, std::size_t maxBytes = 16 * 1024);

// The iconv name of the page to read the lines with. `declared` is the
// header's page (iconv name), empty when the header names none: it stands
// while it reads the lines validly and plausibly; otherwise the best
// candidate wins, CP1252 when nothing reads them plausibly.
std::string guessCodePage(const std::vector<std::string_view>& lines, const std::string& declared);

}  // namespace kovela::dxf
