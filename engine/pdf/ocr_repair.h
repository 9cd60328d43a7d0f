#pragma once
// Repairs of the characters OCR reliably gets wrong on drawings, decided by
// the text around them: the multiplication sign read as a letter, the
// diameter sign read as a zero or a letter, and letters and digits of mixed
// codes swapped for their look-alikes.

#include <string>

namespace kovela::pdf {

// One OCR'd cell line, repaired:
//   "8X7 X40" → "8×7×40", "M10 x 30" → "M10×30" (x between digits);
//   "密封圈O35", "Washer 010", "SEAL中35" → "密封圈 Φ35", "Washer Φ10", "SEAL Φ35"
//     (a lone sign before a bare size that follows a word);
//   "$235JR" → "S235JR", "06Crl9Nil0" → "06Cr19Ni10", "O6Cr19Ni10" → "06Cr19Ni10",
//   "1SO 4017" → "ISO 4017", "AIS! 304" → "AISI 304", "Zj11", "Z]11" → "ZJ11";
//   "丁晴橡胶" → "丁腈橡胶";
//   a number's stray trailing mark dropped ("0.05." → "0.05", "2:" → "2"),
//   a speck read as a mark before a number or code (".2021-A-1648", ". 2021-A-1648"
//   → "2021-A-1648"), and a template field's "$" read as S ("S{REV}" → "${REV}").
// `signsSettled`: the reader told the multiplication sign from the letter x
// and found the diameter sign by their pixels, and put the blanks where the
// pixels show them: x between digits stays as read, and a Φ read as such
// keeps the blank before it or its want of one.
std::string repairOcrText(const std::string& text, bool signsSettled = false);

// A revision value read with a one's look-alike ("Al" → "A1"); callers keep
// the repair only when it gives the revision its shape.
std::string repairRevision(const std::string& value);

}  // namespace kovela::pdf
