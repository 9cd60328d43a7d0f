#include "server/preview_geometry_binary.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/utf8_text.h"

namespace kovela::server {

namespace {

static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

// Appends fixed-size values in little-endian order (the engine and the client
// run on the same machine, but the layout does not depend on it).
class BinaryOut {
public:
    explicit BinaryOut(std::size_t reserve) { m_s.reserve(reserve); }

    void u8(std::uint8_t v) { m_s.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        m_s.append(b, 4);
    }
    void f64(double v) {
        if (v == 0) v = 0;  // no -0
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        for (int i = 0; i < 8; ++i) b[i] = char(bits >> (8 * i));
        m_s.append(b, 8);
    }
    void raw(std::string_view s) { m_s.append(s); }
    void bytes(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        m_s.append(s);
    }
    void text(std::string_view s) {
        if (isValidUtf8(s)) bytes(s);
        else bytes(toValidUtf8(s));
    }
    // The finite numbers only, as the JSON reply's reader keeps them.
    template <typename Range>
    void numbers(const Range& values) {
        std::uint32_t n = 0;
        for (double v : values) n += std::isfinite(v) ? 1 : 0;
        u32(n);
        for (double v : values)
            if (std::isfinite(v)) f64(v);
    }

    std::string take() { return std::move(m_s); }

private:
    std::string m_s;
};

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
    std::size_t room = 64 + doc.previewLayout.size();
    for (const dxf::PreviewEntity& e : doc.previewEntities) room += 9 + e.coords.size() * 8 + e.text.size();
    BinaryOut out(room);
    out.raw("KVPG");
    out.u32(1);
    const Box& b = doc.previewExtents;
    const double bounds[] = {b.x1, b.y1, b.x2, b.y2};
    out.numbers(bounds);
    out.text(dxf::isModelLayout(doc.previewLayout) ? std::string_view() : std::string_view(doc.previewLayout));
    out.u32(static_cast<std::uint32_t>(doc.previewEntities.size()));
    for (const dxf::PreviewEntity& e : doc.previewEntities) {
        const std::uint8_t kind = kindCode(e.type);
        out.u8(kind);
        if (kind == 0) out.text(e.type);
        out.numbers(e.coords);
        out.text(e.text);
    }
    return out.take();
}

}  // namespace kovela::server
