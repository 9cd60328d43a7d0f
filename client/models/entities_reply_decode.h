#pragma once
// Reads the engine's entities reply on a worker thread: a large drawing's
// reply takes tens of milliseconds to decode even in its binary form, time in
// which the window would otherwise neither paint nor answer.
#include <QByteArray>
#include <QFuture>
#include <optional>

#include "preview_reply_reader.h"

namespace kovela {

struct DecodedEntities {
    // The reply as read; none when the reader left it to the common reply
    // checks (JSON it does not read itself, or bytes that are not the binary form).
    std::optional<EntitiesReply> reply;
    // The reply was read but its geometry is unusable: the KovelaError's text.
    std::optional<QString> failure;
};

// `body` is the binary form when `binary`, else the reply's JSON as UTF-8.
DecodedEntities decodeEntitiesReply(const QByteArray& body, bool binary);
// The same on a worker thread; the future never holds an exception.
QFuture<DecodedEntities> decodeEntitiesReplyInBackground(QByteArray body, bool binary);

}  // namespace kovela
