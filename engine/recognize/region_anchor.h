#pragma once
// Template regions and their anchors. A template stores a region as the
// client computed it for one of four anchors against the size W × H of the
// drawing it was picked on; resolving applies the inverse against the size of
// the drawing being read, so "rb" regions follow the lower-right corner and
// "pct" regions scale with the sheet.
//
//   lt_pt   x1, y1, x2, y2 as they are
//   lt_pct  percentages of W and H
//   rb_pt   (W − x2, H − y2, W − x1, H − y1): distances from the far corner
//   rb_pct  the same distances as percentages of W and H

#include <optional>
#include <string>

#include "common/records.h"
#include "common/text_model.h"

namespace kovela::recognize {

// Four numbers (or texts holding numbers) → a box with x1 ≤ x2 and y1 ≤ y2.
std::optional<Box> regionFromJson(const ojson& region);

// Inverse of the client's anchor arithmetic. An anchor other than the four
// gives nothing; a percentage anchor with W or H not above 0 leaves the region
// as it is (the client stores it unchanged in that case).
std::optional<Box> resolveAnchor(const Box& stored, const std::string& anchor, double width, double height);

// The region of a template configuration under `key` ("region", "title_region",
// "bom_region") resolved against a sheet's extents. A missing or null "anchor"
// means "lt_pt".
std::optional<Box> templateRegion(const ojson& config, const char* key, const Sheet& sheet);

}  // namespace kovela::recognize
