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

namespace {

// One thread that decodes every reply: the allocator gives each thread its
// own heap, and a drawing's entities are freed into the heap they came from,
// so the next drawing decoded on the same thread reuses that memory instead of
// growing another heap by the size of a drawing (and faulting in its pages).
QThreadPool& decodeThread() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // lives as long as the process: a static's destructor would race its thread
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

}  // namespace

QFuture<DecodedEntities> decodeEntitiesReplyInBackground(QByteArray body, bool binary) {
    // Shared: the pool takes a copyable function, and a promise cannot be copied.
    auto promise = std::make_shared<QPromise<DecodedEntities>>();
    QFuture<DecodedEntities> future = promise->future();
    promise->start();
    decodeThread().start([promise, body = std::move(body), binary] {
        promise->addResult(decodeEntitiesReply(body, binary));
        promise->finish();
    });
    return future;
}

}  // namespace kovela
