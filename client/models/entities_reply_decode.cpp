#include "entities_reply_decode.h"

#include <QPromise>
#include <QThreadPool>
#include <memory>

#include "preview_binary_reader.h"
#include "services/errors.h"

namespace kovela {

DecodedEntities decodeEntitiesReply(const QByteArray& body, bool binary) {
    DecodedEntities out;
    try {
        if (!binary) {
            out.reply = readEntitiesReply(body);
        } else if (std::optional<PreviewData> data = readBinaryEntities(body)) {
            out.reply = EntitiesReply{};
            out.reply->data = std::move(*data);
        }
    } catch (const KovelaError& e) {
        out.reply.reset();
        out.failure = e.message();
    }
    return out;
}

QFuture<DecodedEntities> decodeEntitiesReplyInBackground(QByteArray body, bool binary) {
    // Shared: the pool takes a copyable function, and a promise cannot be copied.
    auto promise = std::make_shared<QPromise<DecodedEntities>>();
    QFuture<DecodedEntities> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, body = std::move(body), binary] {
        promise->addResult(decodeEntitiesReply(body, binary));
        promise->finish();
    });
    return future;
}

}  // namespace kovela
