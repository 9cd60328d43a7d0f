#pragma once
// Scanner specks: small blobs of ink away from every larger one. Read with
// the text they make tesseract invent letters ("SHIM Gn ives mune"); a
// decimal point is as small but sits next to its digits, or between two.

#include <cstdint>
#include <vector>

namespace kovela::pdf {

// Whitens the specks of a w × h grey image (row-major, dark below mid-grey)
// drawn at `scale` pixels per point.
void dropSpecks(std::vector<std::uint8_t>& px, int w, int h, double scale);

}  // namespace kovela::pdf
