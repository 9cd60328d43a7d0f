#pragma once
// Reads the engine's entities reply straight from its bytes into a
// PreviewData. A large drawing's reply runs to megabytes and hundreds of
// thousands of objects; building a JSON value tree first and then walking it
// costs several times more than reading the events as they stream past.
// Gives the same result as PreviewData::fromEntitiesReply on the parsed reply.
#include <QByteArray>
#include <QString>
#include <optional>

#include "preview_data.h"

namespace kovela {

struct EntitiesReply {
    // "success" exactly false: the engine's "error" as text, if any.
    bool refused = false;
    std::optional<QString> error;
    // Otherwise the geometry, y already flipped.
    PreviewData data;
};

// Throws KovelaError when "bounds" has fewer than four numbers. Returns none
// for what this reader leaves to the common reply checks and the JSON value
// tree: bytes that are not one JSON object, and the rare reply with a "type",
// "text" or "error" that is an array or an object (whose text form the tree
// writes).
std::optional<EntitiesReply> readEntitiesReply(const QByteArray& utf8);

}  // namespace kovela
