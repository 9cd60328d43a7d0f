/*
 * Converts raw DXF text bytes to UTF-8, either by copying them or through a code page converter.
 * configure() stores the declared page and a pointer to the file bytes, and the scan of the whole
 * file waits until decode() meets a non-ASCII text and asks readsUtf8(). That method caches its
 * verdict and may replace m_page, which decode() then uses to pick the converter. decode() and
 * appendMbcs() keep separate converters, each reopened when the wanted page name differs, so
 * escapes on another page do not push out the main one.
 */
#include "dxf/text_decoder.h"

#include "dxf/codepage_guess.h"

#include <algorithm>
#include <cstring>

namespace kovela::dxf {

namespace {

// Changes a-z only and ignores the locale, so page names compare the same on every system.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
    return u;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

bool isAscii(std::string_view s) {
    // Eight bytes at a time: this runs over whole files.
    std::size_t i = 0;
    const std::size_t n = s.size();
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // The mask picks the top bit of each byte, so the byte order of w does not matter.
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) & 0x80) return false;
    return true;
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (!(w & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp;
        // C0 and C1 could start only overlong forms and F5 upwards would pass U+10FFFF, so none of
        // them is accepted as a lead byte. That is why two-byte sequences need no range check
        // further down.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Rejects overlong forms, surrogates and values past the Unicode range. E0 80 AF, for
        // example, decodes to 0x2F, which is below 0x800, and ED A0 80 decodes to 0xD800.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string TextDecoder::iconvName(std::string_view codepage) {
    const std::string u = upper(codepage);
    if (u.empty()) return "CP1252";  // the default of files without a header
    if (u == "UTF8" || u == "UTF-8" || u == "UNICODE") return "";
    struct Alias { const char* dxf; const char* iconv; };
    static const Alias aliases[] = {
        {"ANSI_936", "GBK"},    {"DOS936", "GBK"},     {"GB2312", "GBK"},  {"ANSI_932", "CP932"},
        {"DOS932", "CP932"},    {"ANSI_949", "CP949"}, {"DOS949", "CP949"}, {"KSC5601", "CP949"},
        {"ANSI_950", "CP950"},  {"DOS950", "CP950"},   {"BIG5", "CP950"},   {"ANSI_1361", "CP1361"},
        {"JOHAB", "CP1361"},    {"MACINTOSH", "MACINTOSH"}, {"ASCII", "CP1252"},
    };
    // The table goes before the numeric rules: ANSI_936 has to become GBK here, or it would come
    // out as CP936 below.
    for (const auto& a : aliases)
        if (u == a.dxf) return a.iconv;
    // Returns the rest of the name only when it is all digits: ANSI_1252 gives "1252" and so
    // CP1252, while ANSI_12X gives nothing and ends at the default.
    auto digitsAfter = [&](std::string_view prefix) -> std::string {
        if (u.rfind(prefix, 0) != 0) return {};
        std::string rest = u.substr(prefix.size());
        if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        return rest;
    };
    if (auto n = digitsAfter("ANSI_"); !n.empty()) return "CP" + n;
    if (auto n = digitsAfter("DOS"); !n.empty()) return "CP" + n;
    if (u.rfind("ISO8859-", 0) == 0) return "ISO-8859-" + u.substr(8);
    return "CP1252";  // unknown names: the AutoCAD default
}

TextDecoder::~TextDecoder() {
    close(m_main);
    close(m_mbcs);
}

void TextDecoder::close(Converter& c) {
    c.conv.reset();
    c.name.clear();
}

void TextDecoder::configure(std::string_view codepage, bool utf8File, const char* fileBytes, std::size_t fileSize) {
    // m_mbcs stays open because its pages come from the escapes, not from the header.
    close(m_main);
    m_page = iconvName(codepage);
    m_declared = !codepage.empty();
    m_utf8File = utf8File;
    // Only the pointer is kept, so the bytes must stay valid until readsUtf8() has reached its
    // verdict.
    m_file = fileBytes;
    m_fileSize = fileSize;
    m_verdict = -1;
}

bool TextDecoder::readsUtf8() {
    if (m_utf8File || m_page.empty()) return true;
    if (m_verdict < 0) {
        // A declared page with bytes that are valid UTF-8 and not all ASCII is
        // almost surely a writer that ignored its own declaration.
        const std::string_view all(m_file ? m_file : "", m_file ? m_fileSize : 0);
        // Pure ASCII says nothing about the encoding, so it leaves the verdict at 0. With no file
        // bytes the declared page stands as well.
        m_verdict = (!all.empty() && !isAscii(all) && isValidUtf8(all)) ? 1 : 0;
        // Otherwise the page is judged from the texts when the header names
        // none or names one the bytes contradict.
        if (m_verdict == 0 && !all.empty())
            m_page = guessCodePage(nonAsciiLines(all.data(), all.size()), m_declared ? m_page : std::string());
    }
    return m_verdict == 1;
}

bool TextDecoder::convert(Converter& c, std::string_view raw, std::string& out, bool strict) {
    if (!c.conv) {
        auto conv = std::make_unique<CharsetConverter>(c.name);
        // c.name keeps the requested page even when CP1252 stands in, so the name checks in the
        // callers do not reopen the converter for every text.
        if (!conv->ok()) conv = std::make_unique<CharsetConverter>("CP1252");
        if (!conv->ok()) return false;
        c.conv = std::move(conv);
    }
    return c.conv->append(raw, out, strict);
}

void TextDecoder::decode(std::string_view raw, std::string& out) {
    if (isAscii(raw)) {
        out.append(raw);
        return;
    }
    if (readsUtf8()) {
        if (isValidUtf8(raw)) {
            out.append(raw);
            return;
        }
        // Not UTF-8 after all (a writer that put code-page bytes into a newer
        // file): fall back to the declared page, else mark the bad bytes.
        if (!m_page.empty()) {
            if (m_main.name != m_page) {
                close(m_main);
                m_main.name = m_page;
            }
            if (convert(m_main, raw, out, true)) return;
        }
        // Each byte from 0x80 up gets its own mark, so the number of marks follows the bytes, not
        // the characters.
        for (unsigned char c : raw) {
            if (c < 0x80) out += static_cast<char>(c);
            else out += kReplacement;
        }
        return;
    }
    if (m_main.name != m_page) {
        close(m_main);
        m_main.name = m_page;
    }
    if (!convert(m_main, raw, out, false)) out += kReplacement;
}

void TextDecoder::appendMbcs(int page, unsigned code, std::string& out) {
    // The unused first entry lets the page digit of the escape serve directly as the index.
    static const char* pages[] = {nullptr, "CP932", "CP950", "CP949", "CP1361", "GBK"};
    if (page < 1 || page > 5) {
        out += kReplacement;
        return;
    }
    if (m_mbcs.name != pages[page]) {
        close(m_mbcs);
        m_mbcs.name = pages[page];
    }
    // High byte first: code 0xB0A1 becomes the bytes B0 A1. A code such as 0x0041 has no high byte
    // and is passed on as the single byte 41.
    const char bytes[2] = {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
    const std::string_view raw = (code >> 8) ? std::string_view(bytes, 2) : std::string_view(bytes + 1, 1);
    if (!convert(m_mbcs, raw, out, true)) out += kReplacement;
}

}  // namespace kovela::dxf
