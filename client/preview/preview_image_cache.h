#pragma once
// Decoded page images shared by every preview panel for the life of the
// program, keyed by the identity of the PNG buffer object (not its bytes):
// the same buffer decodes once, an equal copy decodes again. Each entry keeps
// a weak reference to its buffer, so a freed buffer is never mistaken for a new
// one that happens to get the same address; entries of freed buffers are
// dropped. Decoding runs on the thread pool; results arrive on the GUI thread.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

#include "preview_image_levels.h"

namespace kovela {

class PreviewImageCache : public QObject {
public:
    using Buffer = std::shared_ptr<const QByteArray>;
    using Ready = std::function<void(const QImage& image, QSizeF size)>;

    static PreviewImageCache& shared();

    // The cached image of this very buffer, if any.
    std::optional<QImage> image(const Buffer& buffer);
    std::optional<QSizeF> imageSize(const Buffer& buffer);
    // The image's halved copies for drawing it small, made with the decoding.
    std::shared_ptr<const PreviewImageLevels> levels(const Buffer& buffer);

    // Calls `ready` on the GUI thread with the decoded image, unless `context`
    // is gone by then; a buffer that does not decode calls nothing. A cache hit
    // still answers asynchronously. A buffer already being decoded is not
    // decoded a second time.
    void request(const Buffer& buffer, QObject* context, Ready ready);

    // Decodes started so far (for tests and diagnostics).
    int decodeCount() const { return m_decodes; }

private:
    using Key = const QByteArray*;
    struct Waiter {
        QPointer<QObject> context;
        Ready ready;
    };
    struct Pending {
        std::weak_ptr<const QByteArray> owner;
        QList<Waiter> waiters;
    };

    PreviewImageCache() = default;
    // Forgets entries whose buffer has been freed, or the entry of `key` when it
    // belongs to a freed buffer.
    void dropExpired();
    bool holds(const Buffer& buffer) const;
    void finish(Key key, const std::weak_ptr<const QByteArray>& owner,
                const std::shared_ptr<const PreviewImageLevels>& levels);

    QHash<Key, QImage> m_imageCache;
    QHash<Key, QSizeF> m_imageSizeCache;
    QHash<Key, std::shared_ptr<const PreviewImageLevels>> m_levelCache;
    QHash<Key, std::weak_ptr<const QByteArray>> m_owners;
    QHash<Key, Pending> m_pending;
    int m_decodes = 0;
};

}  // namespace kovela
