/*
 * Wraps one iconv descriptor that converts to UTF-8, opened by the constructor and reused by every
 * append. When the charset is unknown the descriptor stays null and append returns false, strict
 * or not.
 */
#include "common/charset_converter.h"

#include <iconv.h>

#include <cerrno>

namespace kovela {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

CharsetConverter::CharsetConverter(const std::string& charset) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) m_cd = cd;
}

CharsetConverter::~CharsetConverter() {
    if (m_cd) iconv_close(static_cast<iconv_t>(m_cd));
}

bool CharsetConverter::append(std::string_view raw, std::string& out, bool strict) {
    if (!m_cd) return false;
    auto cd = static_cast<iconv_t>(m_cd);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every text
    char* in = const_cast<char*>(raw.data());
    std::size_t inLeft = raw.size();
    const std::size_t start = out.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        // E2BIG only means that buf is full: its bytes are already in out, and in and inLeft have
        // advanced, so the loop goes on from there.
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (strict) {
            // Earlier rounds may already have appended text, so out is cut back to its length on
            // entry.
            out.resize(start);
            return false;
        }
        // EILSEQ / EINVAL: mark the byte and go on after it.
        out += kReplacement;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

}  // namespace kovela
