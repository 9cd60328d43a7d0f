#pragma once
// Reads the compact binary form of the engine's entities reply, which the
// client asks for with an Accept header: bounds, layout and entities with
// every number in its eight bytes, so a 200,000-entity drawing decodes in a
// fraction of the time its JSON takes. Gives the same PreviewData as the JSON
// reply of the same drawing. Layout (little-endian; u32 counts, f64 numbers):
//   "KVPG", u32 version 1; u32 n + n f64 bounds; u32 n + n bytes layout;
//   u32 entity count; per entity u8 kind (1 line, 2 lwpolyline, 3 circle,
//   4 arc, 5 text; 0: u32 n + n bytes type), u32 n + n f64 coords,
//   u32 n + n bytes text (UTF-8).
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

#include "preview_data.h"

namespace kovela {

// The media type of that form, asked for and answered with.
inline constexpr char kPreviewGeometryType[] = "application/x-kovela-geometry";

// None when the bytes are not that form (wrong magic or version, truncated,
// bytes left over). Throws KovelaError when "bounds" has fewer than four numbers.
std::optional<PreviewData> readBinaryEntities(QByteArrayView bytes);

}  // namespace kovela
