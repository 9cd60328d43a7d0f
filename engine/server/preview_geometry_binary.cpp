#include "server/preview_geometry_binary.h"

#include <cmath>
#include <cstdint>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>
#include <limits>
#include <string_view>

#include "common/utf8_text.h"

namespace kovela::server {

namespace {

static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

// Writes fixed-size values in little-endian order (the engine and the client
// run on the same machine, but the layout does not depend on it) into room
// measured beforehand: a 200,000-entity reply is millions of small writes, and
// appending each to a string costs more than the drawing's numbers are worth.
class BinaryOut {
public:
    explicit BinaryOut(std::size_t size) : m_s(size, '\0'), m_p(m_s.data()) {}

    void raw(std::string_view s) {
        std::memcpy(m_p, s.data(), s.size());
        m_p += s.size();
    }
    void u8(std::uint8_t v) { *m_p++ = static_cast<char>(v); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) *m_p++ = static_cast<char>(v >> (8 * i));
    }
    void f64(double v) {
        if (v == 0) v = 0;  // no -0
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_p, &bits, 8);
            m_p += 8;
        } else {
            for (int i = 0; i < 8; ++i) *m_p++ = static_cast<char>(bits >> (8 * i));
        }
    }
    void bytes(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        raw(s);
    }
    // The finite numbers only, as the JSON reply's reader keeps them.
    template <typename Range>
    void numbers(const Range& values) {
        u32(static_cast<std::uint32_t>(finiteCount(values)));
        for (double v : values)
            if (std::isfinite(v)) f64(v);
    }

    template <typename Range>
    static std::size_t finiteCount(const Range& values) {
        std::size_t n = 0;
        for (double v : values) n += std::isfinite(v) ? 1 : 0;
        return n;
    }
    // Whether every byte promised was written.
    bool full() const { return m_p == m_s.data() + m_s.size(); }
    std::string take() { return std::move(m_s); }

private:
    std::string m_s;
    char* m_p;
};

// A text as it is sent: invalid UTF-8 bytes replaced (rare; then a copy).
std::string_view sentText(std::string_view s, std::string& repaired) {
    if (isValidUtf8(s)) return s;
    repaired = toValidUtf8(s);
    return repaired;
}

std::uint8_t kindCode(std::string_view type) {
    if (type == "line") return 1;
    if (type == "lwpolyline") return 2;
    if (type == "circle") return 3;
    if (type == "arc") return 4;
    if (type == "text") return 5;
    return 0;
}

}  // namespace

std::string previewReplyBinary(const dxf::Document& doc) {
    const Box& b = doc.previewExtents;
    const double bounds[] = {b.x1, b.y1, b.x2, b.y2};
    std::string repaired;
    const std::string_view layout =
        sentText(dxf::isModelLayout(doc.previewLayout) ? std::string_view() : std::string_view(doc.previewLayout), repaired);
    const std::string layoutText(layout);
    // First the exact size, then one pass that fills it.
    std::size_t size = 4 + 4 + 4 + 8 * BinaryOut::finiteCount(bounds) + 4 + layoutText.size() + 4;
    std::vector<std::string> repairedTexts;  // only texts with invalid bytes, in entity order
    for (const dxf::PreviewEntity& e : doc.previewEntities) {
        size += 1 + 4 + 8 * BinaryOut::finiteCount(e.coords) + 4;
        if (kindCode(e.type) == 0) size += 4 + sentText(e.type, repaired).size();
        if (isValidUtf8(e.text)) {
            size += e.text.size();
        } else {
            repairedTexts.push_back(toValidUtf8(e.text));
            size += repairedTexts.back().size();
        }
    }
    BinaryOut out(size);
    out.raw("KVPG");
    out.u32(1);
    out.numbers(bounds);
    out.bytes(layoutText);
    out.u32(static_cast<std::uint32_t>(doc.previewEntities.size()));
    std::size_t nextRepaired = 0;
    for (const dxf::PreviewEntity& e : doc.previewEntities) {
        const std::uint8_t kind = kindCode(e.type);
        out.u8(kind);
        if (kind == 0) out.bytes(sentText(e.type, repaired));
        out.numbers(e.coords);
        if (isValidUtf8(e.text)) out.bytes(e.text);
        else out.bytes(repairedTexts[nextRepaired++]);
    }
    if (!out.full()) throw std::logic_error("preview binary reply: size miscounted");
    return out.take();
}

}  // namespace kovela::server
