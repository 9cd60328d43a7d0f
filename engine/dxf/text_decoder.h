#pragma once
// Turns the bytes of DXF text groups into UTF-8.
//
// Files before R2007 store text in the code page $DWGCODEPAGE names (ANSI_936
// is GBK, ANSI_932 Shift-JIS, ...); from R2007 ($ACADVER AC1021) text is UTF-8.
// Some writers declare a code page but write UTF-8 anyway: when the file's
// text bytes are all valid UTF-8 and some are not ASCII, UTF-8 wins. Others
// name no page, or declare ANSI_1252 and write GBK: then the page is judged
// from a sample of the file's non-ASCII lines (see codepage_guess.h).
// Output is always valid UTF-8 (undecodable bytes become U+FFFD).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/charset_converter.h"
#include "common/utf8_text.h"

namespace kovela::dxf {

class TextDecoder {
public:
    TextDecoder() = default;
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // codepage: $DWGCODEPAGE as written; utf8File: $ACADVER >= AC1021.
    // An empty codepage: the header names none. fileBytes/fileSize: the
    // whole ASCII file, scanned once (only when a non-ASCII text shows up) to
    // tell a missing or wrongly declared code page.
    void configure(std::string_view codepage, bool utf8File, const char* fileBytes, std::size_t fileSize);

    // Appends the UTF-8 form of raw to out.
    void decode(std::string_view raw, std::string& out);
    std::string decode(std::string_view raw) {
        std::string s;
        decode(raw, s);
        return s;
    }

    // \M+nXXXX: one double-byte character of the CJK page n
    // (1 = 932, 2 = 950, 3 = 949, 4 = 1361, 5 = 936). Appends U+FFFD when unknown.
    void appendMbcs(int page, unsigned code, std::string& out);

    // The iconv name for a $DWGCODEPAGE value ("ANSI_936" -> "GBK"); empty for UTF-8.
    static std::string iconvName(std::string_view codepage);

    // Whether the file's text is being read as UTF-8 (after the wrong-page check).
    bool readsUtf8();

private:
    struct Converter {
        std::unique_ptr<CharsetConverter> conv;  // opened on first use
        std::string name;
    };
    bool convert(Converter& c, std::string_view raw, std::string& out, bool strict);
    static void close(Converter& c);

    std::string m_page;           // iconv name of the page read with; empty = UTF-8
    bool m_declared = false;      // the header named a page
    bool m_utf8File = true;
    int m_verdict = -1;           // -1 not checked, 0 a code page (m_page), 1 UTF-8 after all
    const char* m_file = nullptr;
    std::size_t m_fileSize = 0;
    Converter m_main;
    Converter m_mbcs;             // last page used by \M+ escapes
};

// UTF-8 helpers shared by the text code.
bool isValidUtf8(std::string_view s);
bool isAscii(std::string_view s);
using kovela::appendUtf8;

}  // namespace kovela::dxf
