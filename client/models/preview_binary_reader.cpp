#include "preview_binary_reader.h"

#include <QtEndian>
#include <cstring>

namespace kovela {

namespace {

// A cursor over the reply that refuses to read past its end.
class BinaryCursor {
public:
    explicit BinaryCursor(QByteArrayView bytes) : m_p(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    bool atEnd() const { return m_p == m_end; }
    bool magic(const char (&tag)[5]) {
        if (m_end - m_p < 4 || std::memcmp(m_p, tag, 4) != 0) return false;
        m_p += 4;
        return true;
    }
    std::optional<quint8> u8() {
        if (m_p == m_end) return std::nullopt;
        return quint8(*m_p++);
    }
    std::optional<quint32> u32() {
        if (m_end - m_p < 4) return std::nullopt;
        const quint32 v = qFromLittleEndian<quint32>(m_p);
        m_p += 4;
        return v;
    }
    // n bytes, with n read first.
    std::optional<QByteArrayView> bytes() {
        const auto n = u32();
        if (!n || quint64(m_end - m_p) < *n) return std::nullopt;
        const QByteArrayView v(m_p, qsizetype(*n));
        m_p += *n;
        return v;
    }
    // n numbers, with n read first.
    bool numbers(QList<double>& out) {
        const auto n = u32();
        if (!n || quint64(m_end - m_p) / 8 < *n) return false;
        out.resize(qsizetype(*n));
        qFromLittleEndian<double>(m_p, qsizetype(*n), out.data());
        m_p += qsizetype(*n) * 8;
        return true;
    }

private:
    const char* m_p;
    const char* m_end;
};

const QString* binaryKindText(quint8 code) {
    const QList<QString>& kinds = previewEntityKinds();
    return code >= 1 && code <= kinds.size() ? &kinds[code - 1] : nullptr;
}

}  // namespace

std::optional<PreviewData> readBinaryEntities(QByteArrayView bytes) {
    BinaryCursor in(bytes);
    if (!in.magic("KVPG") || in.u32() != 1u) return std::nullopt;
    QList<double> bounds;
    if (!in.numbers(bounds) || !in.bytes()) return std::nullopt;  // the layout is not read by the preview
    const auto count = in.u32();
    // Each entity takes at least nine bytes: no count can promise more than the bytes hold.
    if (!count || *count > quint64(bytes.size()) / 9) return std::nullopt;
    // Mirrored into the preview frame as each entity is read, while its numbers are at hand.
    const bool flipNow = bounds.size() >= 4;
    const double flipC = flipNow ? bounds[3] : 0;
    QList<PreviewEntityData> entities(static_cast<qsizetype>(*count));
    for (PreviewEntityData& e : entities) {
        const auto code = in.u8();
        if (!code) return std::nullopt;
        if (const QString* kind = binaryKindText(*code)) {
            e.type = *kind;
        } else if (*code == 0) {
            const auto type = in.bytes();
            if (!type) return std::nullopt;
            e.type = QString::fromUtf8(*type);
        } else {
            return std::nullopt;
        }
        if (!in.numbers(e.coords)) return std::nullopt;
        const auto text = in.bytes();
        if (!text) return std::nullopt;
        if (!text->isEmpty()) e.text = QString::fromUtf8(*text);
        if (flipNow) flipIntoFrame(e, flipC);
    }
    if (!in.atEnd()) return std::nullopt;
    // Too few bounds: the common check says so.
    if (!flipNow) return PreviewData::fromParts(std::move(bounds), std::move(entities));
    return PreviewData::fromFlipped(bounds, std::move(entities));
}

}  // namespace kovela
