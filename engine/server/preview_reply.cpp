#include "server/preview_reply.h"

#include <charconv>
#include <cmath>

namespace kovela::server {

namespace {

// A reply of a few hundred thousand entities is written straight into one
// string: building a JSON value tree first costs more than reading the drawing.
class JsonOut {
public:
    explicit JsonOut(std::size_t reserve) { m_s.reserve(reserve); }

    void raw(std::string_view s) { m_s.append(s); }
    void raw(char c) { m_s.push_back(c); }

    // Shortest text that reads back to the same double; JSON has no NaN or
    // infinity, so those are written as null.
    void number(double v) {
        if (!std::isfinite(v)) {
            m_s.append("null");
            return;
        }
        if (v == 0) v = 0;  // no "-0"
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        m_s.append(buf, r.ptr);
    }

    void string(std::string_view s) {
        m_s.push_back('"');
        std::size_t i = 0;
        while (i < s.size()) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80) {
                const std::size_t n = utf8Length(s, i);
                if (n == 0) {
                    m_s.append("\xEF\xBF\xBD");  // U+FFFD for a byte that starts no valid sequence
                    ++i;
                } else {
                    m_s.append(s.substr(i, n));
                    i += n;
                }
                continue;
            }
            switch (c) {
            case '"': m_s.append("\\\""); break;
            case '\\': m_s.append("\\\\"); break;
            case '\n': m_s.append("\\n"); break;
            case '\r': m_s.append("\\r"); break;
            case '\t': m_s.append("\\t"); break;
            default:
                if (c < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    const char esc[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                    m_s.append(esc, sizeof esc);
                } else {
                    m_s.push_back(static_cast<char>(c));
                }
            }
            ++i;
        }
        m_s.push_back('"');
    }

    std::string take() { return std::move(m_s); }

private:
    // Length of the well-formed UTF-8 sequence at s[i], or 0.
    static std::size_t utf8Length(std::string_view s, std::size_t i) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        const unsigned char c = b(0);
        std::size_t n;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c == 0xE0) n = 3, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) n = 3;
        else if (c == 0xED) n = 3, hi = 0x9F;  // no surrogates
        else if (c >= 0xEE && c <= 0xEF) n = 3;
        else if (c == 0xF0) n = 4, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) n = 4;
        else if (c == 0xF4) n = 4, hi = 0x8F;
        else return 0;
        if (i + n > s.size()) return 0;
        if (b(1) < lo || b(1) > hi) return 0;
        for (std::size_t k = 2; k < n; ++k)
            if (b(k) < 0x80 || b(k) > 0xBF) return 0;
        return n;
    }

    std::string m_s;
};

}  // namespace

std::string previewReplyText(const dxf::Document& doc) {
    // Room for the longest form of every number: growing a string of tens of
    // megabytes copies it each time, while room never written costs nothing.
    std::size_t room = 256 + doc.previewLayout.size() * 6;
    for (const dxf::PreviewEntity& e : doc.previewEntities) room += 48 + e.coords.size() * 25 + e.text.size() * 6;
    JsonOut out(room);
    out.raw(R"({"success":true,"bounds":[)");
    const Box& b = doc.previewExtents;
    const double bounds[] = {b.x1, b.y1, b.x2, b.y2};
    for (int i = 0; i < 4; ++i) {
        if (i) out.raw(',');
        out.number(bounds[i]);
    }
    out.raw(R"(],"entities":[)");
    bool first = true;
    for (const dxf::PreviewEntity& e : doc.previewEntities) {
        if (!first) out.raw(',');
        first = false;
        out.raw(R"({"type":)");
        out.string(e.type);
        out.raw(R"(,"coords":[)");
        for (std::size_t i = 0; i < e.coords.size(); ++i) {
            if (i) out.raw(',');
            out.number(e.coords[i]);
        }
        out.raw(R"(],"text":)");
        out.string(e.text);
        out.raw('}');
    }
    out.raw(R"(],"layout":)");
    out.string(dxf::isModelLayout(doc.previewLayout) ? std::string_view() : std::string_view(doc.previewLayout));
    out.raw('}');
    return out.take();
}

ojson previewReply(const dxf::Document& doc) { return ojson::parse(previewReplyText(doc)); }

}  // namespace kovela::server
