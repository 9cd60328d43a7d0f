/*
 * Turns decoded DXF text values into readable text and estimates the height and width they print
 * at. Both resolvers work in two passes: backslash codes go first, through unicodeEscape or the
 * MTEXT walker, and controlCodes then handles %% and caret codes in the result. Because of that
 * order, a character made by an escape takes part in the second pass: in resolveText, \U+005E
 * followed by J ends up as a line break. The two measuring functions stand apart and only read
 * their input.
 */
#include "dxf/text_format.h"

#include <cmath>
#include <cstdlib>

#include "common/mtext_codes.h"
#include "dxf/text_decoder.h"

namespace kovela::dxf {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses n hex digits at s[i]; -1 when they are not all there.
long hexAt(std::string_view s, std::size_t i, std::size_t n) {
    if (i + n > s.size()) return -1;
    long v = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const int h = hexValue(s[i + k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// Handles \U+XXXX and \M+nXXXX at s[i] (s[i] == '\\'). Returns the bytes
// consumed, 0 when there is no such escape.
std::size_t unicodeEscape(std::string_view s, std::size_t i, TextDecoder& decoder, std::string& out) {
    // The size check must come first, since it makes s[i + 1] and s[i + 2] readable. On a return
    // of 0 nothing has been appended, so resolveText copies the backslash as plain text.
    if (i + 2 >= s.size() || s[i + 2] != '+') return 0;
    const char kind = s[i + 1];
    if (kind == 'U' || kind == 'u') {
        long cp = hexAt(s, i + 3, 4);
        if (cp < 0) return 0;
        std::size_t used = 7;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A surrogate pair written as two escapes.
            if (i + 7 + 3 < s.size() && s[i + 7] == '\\' && (s[i + 8] == 'U' || s[i + 8] == 'u') && s[i + 9] == '+') {
                const long lo = hexAt(s, i + 10, 4);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600. Without a valid low half only the first seven bytes are consumed,
                    // and the next escape is read by itself.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    used = 14;
                }
            }
        }
        appendUtf8(out, static_cast<char32_t>(cp));
        return used;
    }
    if (kind == 'M' || kind == 'm') {
        if (i + 3 >= s.size()) return 0;
        const int page = s[i + 3] - '0';
        const long code = hexAt(s, i + 4, 4);
        // A page character that is no digit lands outside 0..9 here, so the whole escape is
        // refused before anything is appended.
        if (page < 0 || page > 9 || code < 0) return 0;
        decoder.appendMbcs(page, static_cast<unsigned>(code), out);
        return 8;
    }
    return 0;
}

// %% control codes and caret codes, on text without backslash codes left.
std::string controlCodes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            const char k = s[i + 2];
            switch (k) {
                case 'c': case 'C': out += "\xCE\xA6"; i += 3; continue;  // Φ
                case 'd': case 'D': out += "\xC2\xB0"; i += 3; continue;  // °
                case 'p': case 'P': out += "\xC2\xB1"; i += 3; continue;  // ±
                case '%': out += '%'; i += 3; continue;
                case 'u': case 'U': case 'o': case 'O': case 'k': case 'K': i += 3; continue;  // on/off toggles
                default: break;
            }
            // %%nnn takes at most three digits as a code point: %%065 gives A, and in %%0651 the
            // final 1 stays as text. A value of 0 is consumed but writes nothing, which keeps NUL
            // out of the output.
            if (k >= '0' && k <= '9') {
                std::size_t j = i + 2;
                unsigned v = 0;
                while (j < s.size() && j < i + 5 && s[j] >= '0' && s[j] <= '9') v = v * 10 + static_cast<unsigned>(s[j++] - '0');
                if (v > 0) appendUtf8(out, v);
                i = j;
                continue;
            }
        }
        if (c == '^' && i + 1 < s.size()) {
            const char k = s[i + 1];
            if (k == 'J' || k == 'M') { out += '\n'; i += 2; continue; }
            if (k == 'I') { out += '\t'; i += 2; continue; }
            if (k == ' ') { out += '^'; i += 2; continue; }
        }
        // Unknown codes also arrive here and lose nothing: %%x comes out unchanged, one character
        // at a time.
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

std::string resolveText(std::string_view s, TextDecoder& decoder) {
    if (s.find('\\') == std::string_view::npos) return controlCodes(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '\\') {
            if (const std::size_t used = unicodeEscape(s, i, decoder, out)) {
                i += used;
                continue;
            }
        }
        out += s[i++];
    }
    return controlCodes(out);
}

std::string resolveMText(std::string_view s, TextDecoder& decoder) {
    MTextCodeRules rules;
    // Same contract as unicodeEscape: the number of bytes consumed, or 0 when there is no such
    // escape at i.
    rules.escape = [&decoder](std::string_view text, std::size_t i, std::string& out) {
        return unicodeEscape(text, i, decoder, out);
    };
    return controlCodes(walkMTextCodes(s, rules));
}

double leadingMTextHeight(std::string_view s, double height) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '{' || s[i] == '}') {
            ++i;
            continue;
        }
        if (s[i] != '\\' || i + 1 >= s.size()) break;
        const char code = s[i + 1];
        const std::size_t end = s.find(';', i + 2);
        // Only codes with an argument come before the first letter: \f, \F, \C, \c, \T, \Q, \W, \A, \H.
        if (end == std::string_view::npos || std::string_view("fFCcTQWAH").find(code) == std::string_view::npos) break;
        // The first \H decides and ends the scan. With a height of 2.5, \H0.7x; gives 1.75, while
        // \H5; gives 5 whatever the entity says.
        if (code == 'H') {
            std::string arg(s.substr(i + 2, end - i - 2));
            const bool relative = !arg.empty() && (arg.back() == 'x' || arg.back() == 'X');
            if (relative) arg.pop_back();
            char* stop = nullptr;
            const double v = std::strtod(arg.c_str(), &stop);
            // An empty argument, trailing characters, zero, negative numbers, NaN and infinity all
            // fall back to the entity's own height.
            if (stop == arg.c_str() || *stop != '\0' || !(v > 0) || !std::isfinite(v)) return height;
            return relative ? height * v : v;
        }
        i = end + 1;
    }
    return height;
}

double estimateTextWidth(std::string_view s, double height, double widthFactor) {
    double units = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            units += 0.7;
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, so the input has to be UTF-8 already. E4 B8 AD
        // is three bytes long and becomes 0x4E2D, which counts as wide.
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
        // Han, kana, hangul, full-width forms: one em wide.
        units += (cp >= 0x1100 && (cp <= 0x115F || cp >= 0x2E80)) ? 1.0 : 0.7;
        i += len;
    }
    // One ASCII letter and one Han character at height 10 give (0.7 + 1.0) * 10 = 17. A factor of
    // zero or less counts as 1.
    return units * height * (widthFactor > 0 ? widthFactor : 1.0);
}

}  // namespace kovela::dxf
