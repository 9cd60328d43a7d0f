/*
 * Turns MTEXT with inline codes into plain text in one pass from left to right. walkMTextCodes
 * drops bare braces, copies ordinary characters, and at a backslash asks the caller's escape hook
 * first, then the fixed one-letter codes, then the parameterised ones. Every branch moves i
 * forward, so the walk ends on malformed input too.
 */
#include "common/mtext_codes.h"

#include "common/plain_text.h"

namespace kovela {

namespace {

// With keepUnknownCodes, a parameterised code with no ';' within this many
// bytes is no code but a literal backslash.
constexpr std::size_t kMaxCodeLength = 64;

// The parts of a \S stack: "a^b", "a/b", "a#b" (delimiters may be escaped).
std::string stacked(std::string_view body) {
    // Only the first unescaped delimiter splits, and an empty half drops the slash: "1^2" gives
    // "1/2", "+0.1^ " gives "+0.1".
    std::string upper, lower;
    bool inLower = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\\' && i + 1 < body.size()) {
            (inLower ? lower : upper) += body[++i];
            continue;
        }
        if (!inLower && (c == '^' || c == '/' || c == '#')) {
            inLower = true;
            continue;
        }
        (inLower ? lower : upper) += c;
    }
    upper = trimSpaces(upper);
    lower = trimSpaces(lower);
    if (lower.empty()) return upper;
    if (upper.empty()) return lower;
    return upper + "/" + lower;
}

// The ';' ending a code whose parameter starts at `from`; npos when missing.
// Escaped characters (a stack's "\;" or "\/") are skipped.
std::size_t codeEnd(std::string_view s, std::size_t from, bool skipEscapes) {
    for (std::size_t j = from; j < s.size(); j += (skipEscapes && s[j] == '\\' && j + 1 < s.size()) ? 2 : 1)
        if (s[j] == ';') return j;
    return std::string_view::npos;
}

// Case matters: 'p' takes a parameter, while 'P' is a paragraph break that the walk handles before
// asking here.
bool isParameterised(char k) {
    switch (k) {
        case 'f': case 'F': case 'H': case 'h': case 'W': case 'w': case 'Q': case 'q':
        case 'T': case 't': case 'A': case 'a': case 'C': case 'c': case 'p': case 'S':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string walkMTextCodes(std::string_view s, const MTextCodeRules& rules) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        // A backslash that ends the text has no code letter after it and is kept as it is.
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            ++i;
            continue;
        }
        if (rules.escape) {
            if (const std::size_t used = rules.escape(s, i, out)) {
                i += used;
                continue;
            }
        }
        const char k = s[i + 1];
        switch (k) {
            case 'P': case 'N': case 'X': out += '\n'; i += 2; continue;
            case '~': out += ' '; i += 2; continue;
            case '\\': case '{': case '}': out += k; i += 2; continue;
            case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': i += 2; continue;
            default: break;
        }
        if (isParameterised(k)) {
            const std::size_t end = codeEnd(s, i + 2, k == 'S');
            const bool found = end != std::string_view::npos;
            // In "C:\fig" no ';' follows, so the backslash is copied and "fig" is then read as
            // ordinary text. Without the flag the code would run to the end and leave "C:".
            if (rules.keepUnknownCodes && (!found || end - i > kMaxCodeLength)) {
                out += c;  // a plain backslash
                ++i;
                continue;
            }
            const std::size_t stop = found ? end : s.size();
            if (k == 'S') out += stacked(s.substr(i + 2, stop - (i + 2)));
            i = found ? end + 1 : s.size();
            continue;
        }
        // For an unknown code such as "\z" the flag keeps both characters, the letter being copied
        // in the next round; otherwise only "z" remains.
        if (rules.keepUnknownCodes) {
            out += c;
            ++i;
        } else {
            out += k;
            i += 2;
        }
    }
    return out;
}

}  // namespace kovela
