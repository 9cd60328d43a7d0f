/*
 * Decodes PNG buffers on the thread pool and keeps the image, its size and its scaled levels for
 * as long as the buffer lives. Entries are keyed by buffer address, with a weak pointer beside
 * them to prove that the address still belongs to the same buffer. A request either answers from
 * the cache, joins a decode under way or starts one, whose result returns through finish(). The
 * maps have no lock, so calls belong on the cache object's thread; workers only post back to it.
 */
#include "preview_image_cache.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace kovela {

PreviewImageCache& PreviewImageCache::shared() {
    static PreviewImageCache* cache = new PreviewImageCache;  // lives as long as the process
    return *cache;
}

// An address can be reused after a buffer is freed, so finding the key is not enough: the recorded
// owner must be this very buffer.
bool PreviewImageCache::holds(const Buffer& buffer) const {
    const auto owner = m_owners.constFind(buffer.get());
    return owner != m_owners.cend() && owner->lock() == buffer;
}

std::optional<QImage> PreviewImageCache::image(const Buffer& buffer) {
    if (!buffer || !holds(buffer)) return std::nullopt;
    return m_imageCache.value(buffer.get());
}

std::optional<QSizeF> PreviewImageCache::imageSize(const Buffer& buffer) {
    if (!buffer || !holds(buffer)) return std::nullopt;
    return m_imageSizeCache.value(buffer.get());
}

std::shared_ptr<const PreviewImageLevels> PreviewImageCache::levels(const Buffer& buffer) {
    if (!buffer || !holds(buffer)) return nullptr;
    return m_levelCache.value(buffer.get());
}

// The weak pointers do not remove entries by themselves; this sweep at each request frees the
// images of buffers that are gone.
void PreviewImageCache::dropExpired() {
    for (auto it = m_owners.begin(); it != m_owners.end();) {
        if (it->expired()) {
            m_imageCache.remove(it.key());
            m_imageSizeCache.remove(it.key());
            m_levelCache.remove(it.key());
            it = m_owners.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = it->owner.expired() ? m_pending.erase(it) : std::next(it);
}

void PreviewImageCache::request(const Buffer& buffer, QObject* context, Ready ready) {
    if (!buffer) return;
    dropExpired();
    const QPointer<QObject> guard(context);
    if (holds(buffer)) {
        const Key key = buffer.get();
        // Even a hit is answered through the event loop, so ready never runs inside request(). The
        // buffer is held weakly and checked again on delivery, as it or the context may be gone by
        // then; a null context gets no answer.
        QMetaObject::invokeMethod(this, [this, key, guard, ready, weak = std::weak_ptr(buffer)] {
            const Buffer alive = weak.lock();
            if (!guard || !alive || !holds(alive)) return;
            ready(m_imageCache.value(key), m_imageSizeCache.value(key));
        }, Qt::QueuedConnection);
        return;
    }
    const Key key = buffer.get();
    auto pending = m_pending.find(key);
    // A second request during a decode only adds a waiter, so one decode serves them all.
    if (pending != m_pending.end() && pending->owner.lock() == buffer) {
        pending->waiters.append({guard, std::move(ready)});
        return;
    }
    m_pending.insert(key, Pending{buffer, {Waiter{guard, std::move(ready)}}});
    ++m_decodes;
    // The worker holds the buffer only while it decodes.
    QThreadPool::globalInstance()->start([this, buffer, key] {
        QImage decoded;
        decoded.loadFromData(*buffer, "PNG");
        auto levels = std::make_shared<const PreviewImageLevels>(PreviewImageLevels::build(decoded));
        const std::weak_ptr<const QByteArray> owner = buffer;
        // Posts the result with a weak owner, so a queued result does not keep the buffer alive.
        QMetaObject::invokeMethod(this, [this, key, owner, levels] { finish(key, owner, levels); },
                                  Qt::QueuedConnection);
    });
}

void PreviewImageCache::finish(Key key, const std::weak_ptr<const QByteArray>& owner,
                               const std::shared_ptr<const PreviewImageLevels>& levels) {
    const QImage& image = levels->full();
    const Buffer alive = owner.lock();
    auto pending = m_pending.find(key);
    // Drops a result whose buffer has been freed or whose address now belongs to another request.
    if (pending == m_pending.end() || !alive || pending->owner.lock() != alive) return;
    // The waiters are taken out and the entry erased before any callback runs, so a callback may
    // call request() again without disturbing this loop.
    const QList<Waiter> waiters = std::move(pending->waiters);
    m_pending.erase(pending);
    // Nothing is recorded in this case, so a later request for the same buffer decodes again.
    if (image.isNull()) return;  // undecodable: the panels keep what they show
    const QSizeF size(image.width(), image.height());
    m_imageCache.insert(key, image);
    m_imageSizeCache.insert(key, size);
    m_levelCache.insert(key, levels);
    m_owners.insert(key, owner);
    // The caches are already filled, so a callback can look up levels() at once. Each context is
    // tested just before its call, since an earlier callback may have deleted it.
    for (const Waiter& w : waiters)
        if (w.context) w.ready(image, size);
}

}  // namespace kovela
