#pragma once
// Reads the groups of one entity into a RawEntity. The stream must have just
// delivered the entity's "0 TYPE" group; reading stops before the next group 0,
// which is left in the stream. POLYLINE takes its VERTEX entities and INSERT
// its ATTRIB entities, both up to their SEQEND.

#include <deque>
#include <string>
#include <string_view>

#include "dxf/raw_entity.h"
#include "dxf/token_stream.h"

namespace kovela::dxf {

// Owns text that is not a single view of the file (MTEXT split over groups).
using StringArena = std::deque<std::string>;

EntityKind entityKind(std::string_view type);

// Reads the entity whose type is `type` into e, its pools into store.
// Returns false when the data ends inside the entity.
bool readEntity(TokenStream& ts, std::string_view type, RawEntity& e, EntityStore& store, StringArena& arena);

// Skips groups up to the next group 0 (left in the stream). False at the end of data.
bool skipToNextEntity(TokenStream& ts);

}  // namespace kovela::dxf
