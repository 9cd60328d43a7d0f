/*
 * Reads DXF bytes as a sequence of group code and value pairs, one for each call of next(). The
 * constructor settles once whether the data is ASCII or binary, and next() dispatches on that. For
 * ASCII, quickCode parses the code line, slowCode takes over for unusual lines and the end of
 * data, and findNewline delimits the value; for binary, binaryType picks the value's layout from
 * its code. After a successful call m_pos stands at the start of the next group. Text is handed
 * out as views into the input and becomes a number only when asDouble or asInt is called.
 */
#include "dxf/tokenizer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "dxf/dxf_error.h"
#include "dxf/mapped_file.h"
#include "common/utf8_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovela::dxf {

namespace {

constexpr char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // followed by a NUL byte
// 18 letters and spaces, CR, LF and 0x1A make 21 bytes; the NUL is the 22nd.
constexpr std::size_t kSentinelSize = 22;

// Group codes outside this range do not exist in any DXF version.
bool plausibleCode(long c) { return c >= -5 && c <= 1071; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The offending text as it may appear in a message: a short printable
// excerpt in quotes, never the raw bytes of a binary or mis-encoded file.
std::string quotedExcerpt(std::string_view s) {
    std::string excerpt = printableExcerpt(trim(s), 24);
    // Nothing printable was left, so the message gives the untrimmed length in bytes instead.
    if (excerpt.empty()) return "不可显示的内容（" + std::to_string(s.size()) + " 字节）";
    return "“" + excerpt + "”";
}

// How a value is laid out in a binary file: Str runs up to a NUL, Chunk starts with a length byte
// and may contain NULs, Bool takes one byte, and the numeric types have a fixed width.
enum class BinType { Str, Real, Int16, Int32, Int64, Bool, Chunk, Invalid };

// Binary groups have no separator, so the code alone tells how many bytes to consume; a wrong
// width would misplace every group after it. Codes in the gaps, such as 80 to 89, are therefore
// Invalid and not guessed at.
BinType binaryType(int c) {
    if (c < 0) return BinType::Str;  // application codes, never seen in files
    if (c <= 9) return BinType::Str;
    if (c <= 59) return BinType::Real;
    if (c >= 60 && c <= 79) return BinType::Int16;
    if (c >= 90 && c <= 99) return BinType::Int32;
    if (c >= 100 && c <= 102) return BinType::Str;
    if (c == 105) return BinType::Str;
    if (c >= 110 && c <= 149) return BinType::Real;
    if (c >= 160 && c <= 169) return BinType::Int64;
    if (c >= 170 && c <= 179) return BinType::Int16;
    if (c >= 210 && c <= 239) return BinType::Real;
    if (c >= 270 && c <= 289) return BinType::Int16;
    if (c >= 290 && c <= 299) return BinType::Bool;
    if (c >= 300 && c <= 309) return BinType::Str;
    if (c >= 310 && c <= 319) return BinType::Chunk;
    if (c >= 320 && c <= 369) return BinType::Str;
    if (c >= 370 && c <= 389) return BinType::Int16;
    if (c >= 390 && c <= 399) return BinType::Str;
    if (c >= 400 && c <= 409) return BinType::Int16;
    if (c >= 410 && c <= 419) return BinType::Str;
    if (c >= 420 && c <= 429) return BinType::Int32;
    if (c >= 430 && c <= 439) return BinType::Str;
    if (c >= 440 && c <= 459) return BinType::Int32;
    if (c >= 460 && c <= 469) return BinType::Real;
    if (c >= 470 && c <= 481) return BinType::Str;
    if (c == 999) return BinType::Str;
    // Has to be tested before the 1000 to 1009 range below, which would otherwise read it as a
    // NUL-terminated string.
    if (c == 1004) return BinType::Chunk;
    if (c >= 1000 && c <= 1009) return BinType::Str;
    if (c >= 1010 && c <= 1059) return BinType::Real;
    if (c >= 1060 && c <= 1070) return BinType::Int16;
    if (c == 1071) return BinType::Int32;
    return BinType::Invalid;
}

template <typename T>
T readLE(const char* p) {
    // Values start at arbitrary offsets, so p may be unaligned; memcpy allows that where a pointer
    // cast would not.
    T v;
    std::memcpy(&v, p, sizeof v);  // DXF binary is little-endian, as are our targets
    return v;
}

}  // namespace

void throwCorrupt(const std::string& detail) { throw DxfError("DXF 文件已截断或损坏：" + detail); }

std::string Token::location() const {
    return binary ? "字节偏移 " + std::to_string(where) : "第 " + std::to_string(where) + " 行";
}

double Token::asDouble() const {
    if (kind == ValueKind::Real) return real;
    if (kind == ValueKind::Integer) return static_cast<double>(integer);
    std::string_view s = trim(value);
    // from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) return 0;  // e.g. 1e400: treat as unusable, not fatal
    // The whole trimmed text has to be a number: 12abc stops early and is an error, as is an empty
    // value.
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty())
        throwCorrupt(location() + "组码 " + std::to_string(code) + " 的值不是数字：" + quotedExcerpt(value));
    // from_chars also accepts inf and nan, which become 0 here so that callers only see finite
    // numbers.
    return std::isfinite(v) ? v : 0;
}

// Text is first parsed as an integer, which keeps all 64 bits; a double is exact only up to 2^53.
// What fails there, such as 1.0 or a number with twenty digits, goes through asDouble and is then
// truncated or clamped.
std::int64_t Token::asInt() const {
    if (kind == ValueKind::Integer) return integer;
    if (kind == ValueKind::Text) {
        std::string_view s = trim(value);
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        std::int64_t v = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && ptr == s.data() + s.size()) return v;
    }
    const double d = asDouble();  // "1.0" style integers and binary reals
    // The limits lie just inside the 64-bit range (about 9.22e18), because casting a double
    // outside that range is undefined behaviour.
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
int Token::asInt32() const {
    const std::int64_t v = asInt();
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

bool Tokenizer::isBinary(const char* data, std::size_t size) {
    // The size test guards both reads that follow it.
    return size >= kSentinelSize && std::memcmp(data, kBinarySentinel, kSentinelSize - 1) == 0 &&
           data[kSentinelSize - 1] == '\0';
}

Tokenizer::Tokenizer(const char* data, std::size_t size) : m_data(data), m_size(size) {
    if (isBinary(data, size)) {
        m_binary = true;
        // The first group starts here. With one-byte codes, the 0 is followed directly by the S of
        // SECTION; with two-byte codes, the second byte is the high half of the code, which is 0
        // for code 0.
        m_pos = kSentinelSize;
        // R12 binary files use one byte for the group code ("0" then "SECTION"),
        // later versions two.
        m_wideCodes = !(size > m_pos + 1 && data[m_pos + 1] == 'S');
    } else if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        // Left in place, these bytes would be taken for part of the first group code and refused.
        m_pos = 3;  // UTF-8 byte order mark written by some tools
    }
}

bool Tokenizer::next(Token& t) { return m_binary ? nextBinary(t) : nextAscii(t); }

namespace {

// The common shape of a group-code line: spaces, up to six digits (maybe a
// minus), the line end. Returns the offset after the newline, or 0 when the
// line needs the careful path.
std::size_t quickCode(const char* base, std::size_t pos, std::size_t size, long& code) {
    // Right-aligned three-character codes ("  0", " 10", "330") are what CAD programs write.
    if (pos + 4 <= size && base[pos + 3] == '\n') {
        // The subtraction is unsigned, so characters below '0' wrap to huge values and a single <=
        // 9 test covers both ends. Lines ending in CR LF do not match this shape and go on to the
        // general loop.
        const unsigned d0 = static_cast<unsigned char>(base[pos]) - '0';
        const unsigned d1 = static_cast<unsigned char>(base[pos + 1]) - '0';
        const unsigned d2 = static_cast<unsigned char>(base[pos + 2]) - '0';
        if (d2 <= 9) {
            if (d1 <= 9 && d0 <= 9) {
                code = static_cast<long>(d0 * 100 + d1 * 10 + d2);
                return pos + 4;
            }
            // One space and two digits: " 10" gives 1 * 10 + 0 = 10.
            if (d1 <= 9 && base[pos] == ' ') {
                code = static_cast<long>(d1 * 10 + d2);
                return pos + 4;
            }
            if (base[pos] == ' ' && base[pos + 1] == ' ') {
                code = static_cast<long>(d2);
                return pos + 4;
            }
        }
    }
    const char* p = base + pos;
    const char* const stop = base + size;
    while (p < stop && *p == ' ') ++p;
    const bool neg = p < stop && *p == '-';
    if (neg) ++p;
    const char* digits = p;
    // The loop reads up to seven digits, one more than allowed, so that an overlong code shows up
    // as n > 6 while v stays far from overflow.
    long v = 0;
    while (p < stop && p - digits < 7 && static_cast<unsigned>(*p - '0') <= 9) v = v * 10 + (*p++ - '0');
    const std::ptrdiff_t n = p - digits;
    while (p < stop && (*p == '\r' || *p == ' ' || *p == '\t')) ++p;
    // 0 can serve as the signal because a successful return is at least 2, one digit and the
    // newline. A last line without a newline also ends up in slowCode.
    if (n == 0 || n > 6 || p >= stop || *p != '\n') return 0;
    code = neg ? -v : v;
    return static_cast<std::size_t>(p - base) + 1;
}

// Offset of the next '\n' at or after pos, or size. Values are mostly a few
// bytes long, where one vector compare beats a library call.
inline std::size_t findNewline(const char* base, std::size_t pos, std::size_t size) {
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    while (pos + 16 <= size) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos));
        // Bit k of the mask stands for byte k of the chunk, so the lowest set bit is the first
        // newline. Only full 16-byte chunks are loaded, which keeps reads inside the buffer; the
        // byte loop at the end takes the rest.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline)));
        if (mask) return pos + static_cast<std::size_t>(std::countr_zero(mask));
        pos += 16;
    }
#else
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    constexpr std::uint64_t newlines = ones * '\n';
    while (pos + 8 <= size) {
        std::uint64_t w;
        std::memcpy(&w, base + pos, 8);
        // The XOR turns newline bytes into zero, and the next line sets the top bit of zero bytes.
        // A borrow can mark a wrong byte only above a real match, so the lowest mark is right: a
        // newline at byte 2 sets bit 23, and 23 / 8 = 2. This needs a little-endian load.
        const std::uint64_t x = w ^ newlines;
        const std::uint64_t hit = (x - ones) & ~x & highs;  // lowest set bit marks the first '\n'
        if (hit) return pos + static_cast<std::size_t>(std::countr_zero(hit) / 8);
        pos += 8;
    }
#endif
    while (pos < size && base[pos] != '\n') ++pos;
    return pos;
}

}  // namespace

std::size_t Tokenizer::slowCode(std::size_t pos, std::size_t lineNo, long& code) {
    // Expects pos < m_size, which nextAscii has checked. Without a newline the line runs to the
    // end of the data.
    const char* nl = static_cast<const char*>(std::memchr(m_data + pos, '\n', m_size - pos));
    const std::size_t end = nl ? static_cast<std::size_t>(nl - m_data) : m_size;
    const std::string_view line(m_data + pos, end - pos);
    const std::size_t next = nl ? end + 1 : m_size;
    const std::string_view s = trim(line);
    if (s.empty()) {
        // Only whitespace left until the end is a clean end of data.
        std::size_t p = next;
        while (p < m_size && (m_data[p] == ' ' || m_data[p] == '\t' || m_data[p] == '\r' || m_data[p] == '\n' || m_data[p] == '\0')) ++p;
        // 0 tells nextAscii to end the stream. A blank line with data after it is an error, since
        // skipping it could make codes and values trade places from there on.
        if (p >= m_size) return 0;
        throwCorrupt("第 " + std::to_string(lineNo) + " 行应为组码，实际为空行");
    }
    const std::size_t first = s[0] == '-' ? 1 : 0;
    // Refuses a lone minus sign and more than six digits, the same limit as in quickCode.
    if (first >= s.size() || s.size() - first > 6)
        throwCorrupt("第 " + std::to_string(lineNo) + " 行应为组码，实际为" + quotedExcerpt(line));
    long v = 0;
    for (std::size_t i = first; i < s.size(); ++i) {
        const unsigned d = static_cast<unsigned char>(s[i]) - '0';
        if (d > 9) throwCorrupt("第 " + std::to_string(lineNo) + " 行应为组码，实际为" + quotedExcerpt(line));
        v = v * 10 + static_cast<long>(d);
    }
    code = first ? -v : v;
    return next;
}

bool Tokenizer::nextAscii(Token& t) {
    if (m_pos >= m_size) return false;
    const std::size_t lineNo = ++m_line;
    long code = 0;
    std::size_t pos = quickCode(m_data, m_pos, m_size, code);
    if (pos == 0) {
        pos = slowCode(m_pos, lineNo, code);
        if (pos == 0) {
            // Moving to the end makes later calls return false at once.
            m_pos = m_size;
            return false;
        }
    }
    if (!plausibleCode(code)) throwCorrupt("第 " + std::to_string(lineNo) + " 行的组码 " + std::to_string(code) + " 无效");
    // An empty value is fine as long as its line exists; this catches data that stops right after
    // the code line.
    if (pos >= m_size) throwCorrupt("第 " + std::to_string(lineNo) + " 行的组码 " + std::to_string(code) + " 缺少值");

    const std::size_t end = findNewline(m_data, pos, m_size);
    std::string_view value(m_data + pos, end - pos);
    // Only the CR of the line end goes. Spaces stay, as they may belong to the text; the number
    // parsers trim for themselves.
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    ++m_line;
    m_pos = end < m_size ? end + 1 : m_size;

    t.code = static_cast<int>(code);
    // real and integer are not reset and may hold values from an earlier group, so kind must be
    // checked before they are used.
    t.kind = ValueKind::Text;
    t.value = value;
    t.where = lineNo;
    t.binary = false;
    return true;
}

bool Tokenizer::nextBinary(Token& t) {
    if (m_pos >= m_size) return false;
    const std::size_t start = m_pos;
    // Has to run before each fixed-size read. It compares against the bytes left, as adding n to
    // m_pos could overflow, and it sees the current m_pos because it captures by reference.
    auto need = [&](std::size_t n) {
        if (m_size - m_pos < n)
            throwCorrupt("字节偏移 " + std::to_string(start) + " 处的组在文件末尾被截断");
    };
    int code;
    if (m_wideCodes) {
        need(2);
        code = readLE<std::int16_t>(m_data + m_pos);
        m_pos += 2;
    } else {
        need(1);
        code = static_cast<unsigned char>(m_data[m_pos]);
        m_pos += 1;
        // 255 announces a two-byte code, for codes that do not fit one byte: FF E8 03 is 1000.
        if (code == 255) {
            need(2);
            code = readLE<std::int16_t>(m_data + m_pos);
            m_pos += 2;
        }
    }
    const BinType type = plausibleCode(code) ? binaryType(code) : BinType::Invalid;
    if (type == BinType::Invalid)
        throwCorrupt("字节偏移 " + std::to_string(start) + " 处的组码 " + std::to_string(code) + " 无效");

    t.code = code;
    t.where = start;
    t.binary = true;
    // Clears text left over from an earlier group when the caller reuses the token, since numeric
    // groups do not set value.
    t.value = {};
    switch (type) {
        case BinType::Str: {
            // The search is limited to the remaining bytes, so an unterminated string is reported
            // and not read past the end.
            const void* z = std::memchr(m_data + m_pos, '\0', m_size - m_pos);
            if (!z) throwCorrupt("字节偏移 " + std::to_string(start) + " 处的组码 " + std::to_string(code) + " 的文本没有结束");
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(z) - m_data);
            t.kind = ValueKind::Text;
            t.value = std::string_view(m_data + m_pos, end - m_pos);
            m_pos = end + 1;
            break;
        }
        case BinType::Real:
            need(8);
            t.kind = ValueKind::Real;
            t.real = readLE<double>(m_data + m_pos);
            // Same rule as in asDouble: NaN and infinity become 0.
            if (!std::isfinite(t.real)) t.real = 0;
            m_pos += 8;
            break;
        case BinType::Int16:
            need(2);
            t.kind = ValueKind::Integer;
            t.integer = readLE<std::int16_t>(m_data + m_pos);
            m_pos += 2;
            break;
        case BinType::Int32:
            need(4);
            t.kind = ValueKind::Integer;
            t.integer = readLE<std::int32_t>(m_data + m_pos);
            m_pos += 4;
            break;
        case BinType::Int64:
            need(8);
            t.kind = ValueKind::Integer;
            t.integer = readLE<std::int64_t>(m_data + m_pos);
            m_pos += 8;
            break;
        case BinType::Bool:
            need(1);
            t.kind = ValueKind::Integer;
            t.integer = static_cast<unsigned char>(m_data[m_pos]);
            m_pos += 1;
            break;
        case BinType::Chunk: {
            need(1);
            const std::size_t n = static_cast<unsigned char>(m_data[m_pos]);
            m_pos += 1;
            // n is 0 to 255. The length byte and the data are checked separately, because n is
            // known only after the first read.
            need(n);
            t.kind = ValueKind::Text;
            t.value = std::string_view(m_data + m_pos, n);
            m_pos += n;
            break;
        }
        case BinType::Invalid:
            break;
    }
    return true;
}

std::uint64_t countTokens(const std::string& path) {
    // Declared before the tokenizer, which keeps pointing into the file's bytes while it runs.
    // Malformed data throws out of the loop, so a count is returned only for a file read to its
    // end.
    MappedFile file(path);
    Tokenizer tok(file.data(), file.size());
    Token t;
    std::uint64_t n = 0;
    while (tok.next(t)) ++n;
    return n;
}

}  // namespace kovela::dxf
