#pragma once
// The diameter sign known by its shape. The recogniser has no good model of
// "∅" and "Ø" and reads them as whatever it likes best ("C6×30", "CO6×30",
// "圆柱销和 6×30"), sure of it. The sign's ink is one ring cut in two by a
// stroke across it: two enclosed holes beside each other or across a
// diagonal, in a box about as tall as wide. "8", "B" and "日" hold their two
// holes one above the other; "0" and "O" hold one.

#include "common/text_model.h"
#include "pdf/page_image.h"

namespace kovela::pdf {

// Whether the blob of ink that holds the most of `glyph` (image pixels of
// `img`, dark below mid-grey) has the diameter sign's shape; `blob` is set to
// its box.
bool diameterSignShape(const GrayImage& img, const Box& glyph, Box& blob);

}  // namespace kovela::pdf
