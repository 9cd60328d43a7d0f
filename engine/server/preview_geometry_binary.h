#pragma once
// The drawing-preview reply in a compact binary form, for a client that asks
// for it (Accept: application/x-kovela-geometry). A 200,000-entity drawing's
// JSON reply runs to tens of megabytes whose numbers cost more to write and
// to read back than the drawing costs to read; here every number is its eight
// bytes. It carries exactly what the JSON reply carries: a reader of either
// gets the same entities.
//
// Layout, little-endian throughout; u32 counts and lengths, f64 numbers:
//   "KVPG", u32 version (1)
//   u32 n, n × f64          bounds (min x, min y, max x, max y)
//   u32 n, n bytes          layout (UTF-8; empty for model space)
//   u32 n                   entities, each:
//     u8 kind               1 line, 2 lwpolyline, 3 circle, 4 arc, 5 text;
//                           0: the type follows as u32 n, n bytes
//     u32 n, n × f64        coords (as in the JSON reply)
//     u32 n, n bytes        text (UTF-8)
// Numbers the JSON reply writes as null (NaN, infinity) are left out of their
// list, as a JSON reader that takes only numbers leaves them; -0 is 0; texts
// have invalid UTF-8 bytes replaced.

#include <string>

#include "dxf/dxf_reader.h"

namespace kovela::server {

inline constexpr const char* kPreviewGeometryType = "application/x-kovela-geometry";

std::string previewReplyBinary(const dxf::Document& doc);

}  // namespace kovela::server
