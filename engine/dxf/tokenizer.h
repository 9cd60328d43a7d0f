#pragma once
// Streaming tokenizer over DXF bytes: yields (group code, value) pairs without
// allocating. ASCII DXF (two lines per group) and binary DXF (sentinel
// "AutoCAD Binary DXF") are both handled; values of text groups are views into
// the caller's buffer, which must outlive the tokens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovela::dxf {

enum class ValueKind : std::uint8_t { Text, Real, Integer };

struct Token {
    int code = 0;
    ValueKind kind = ValueKind::Text;
    std::string_view value;   // text groups (always set for ASCII DXF)
    double real = 0;          // binary real groups
    std::int64_t integer = 0; // binary integer groups
    std::size_t where = 0;    // ASCII: line of the group code (1-based); binary: byte offset
    bool binary = false;

    // Numeric value; throws DxfError naming the line and group code when the
    // value is not a number.
    double asDouble() const;
    // Integer value (a real is truncated, out-of-range values are clamped).
    std::int64_t asInt() const;
    int asInt32() const;
    bool is(int c, std::string_view v) const { return code == c && value == v; }
    // "第 12 行" / "字节偏移 300" — for messages.
    std::string location() const;
};

class Tokenizer {
public:
    Tokenizer(const char* data, std::size_t size);

    static bool isBinary(const char* data, std::size_t size);

    // Reads the next group into t. Returns false at the end of the data;
    // throws DxfError when the data is malformed or cut off mid-group.
    bool next(Token& t);

    bool binary() const { return m_binary; }
    std::size_t offset() const { return m_pos; }

private:
    bool nextAscii(Token& t);
    bool nextBinary(Token& t);
    // Group code line that is not in the common shape: blank end of data (returns 0),
    // or an error naming the line. Returns the offset after the line.
    std::size_t slowCode(std::size_t pos, std::size_t lineNo, long& code);

    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    std::size_t m_line = 0;
    bool m_binary = false;
    bool m_wideCodes = true;  // binary: 2-byte group codes (R13+) or 1-byte (R12)
};

// Counts the groups of a DXF file (the tokenizer alone, for benchmarks).
std::uint64_t countTokens(const std::string& path);

}  // namespace kovela::dxf
