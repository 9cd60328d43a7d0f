/*
 * Builds a binary DXF file in memory, group by group, for the reader tests. The constructor writes
 * the sentinel and fixes the code width; the chained calls then append a code and its value, and
 * bytes() gives the result at any point. Groups are neither checked nor closed, so a test can stop
 * early to get a cut file.
 */
#pragma once
// Writes binary DXF for tests: the sentinel, then groups with 2-byte codes
// (R13 and later) or 1-byte codes (R12).
#include <cstdint>
#include <cstring>
#include <string>

namespace kovela::testsupport {

class BinaryDxf {
public:
    explicit BinaryDxf(bool wideCodes = true) : m_wide(wideCodes) {
        // 18 letters and spaces, CR, LF and 0x1A make 21 bytes; the NUL brings the header to 22.
        m_out.assign("AutoCAD Binary DXF\r\n\x1a", 21);
        m_out.push_back('\0');
    }
    BinaryDxf& str(int code, const std::string& v) {
        putCode(code);
        m_out += v;
        m_out.push_back('\0');
        return *this;
    }
    BinaryDxf& real(int code, double v) {
        putCode(code);
        put(&v, 8);
        return *this;
    }
    BinaryDxf& int16(int code, std::int16_t v) {
        putCode(code);
        put(&v, 2);
        return *this;
    }
    const std::string& bytes() const { return m_out; }

private:
    void putCode(int code) {
        if (m_wide) {
            const auto c = static_cast<std::int16_t>(code);
            put(&c, 2);
        } else if (code < 255) {
            m_out.push_back(static_cast<char>(code));
        } else {
            // In the 1-byte form 255 is an escape: the real code follows in two bytes.
            m_out.push_back(static_cast<char>(255));
            const auto c = static_cast<std::int16_t>(code);
            put(&c, 2);
        }
    }
    // Numbers are copied in the machine's byte order, which matches DXF on little-endian hosts.
    void put(const void* p, std::size_t n) { m_out.append(static_cast<const char*>(p), n); }

    bool m_wide;
    std::string m_out;
};

}  // namespace kovela::testsupport
