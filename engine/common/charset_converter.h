#pragma once
// Text in a legacy character set (GBK, Shift-JIS, CP1252, ...) into UTF-8,
// through the system's iconv.

#include <string>
#include <string_view>

namespace kovela {

class CharsetConverter {
public:
    // `charset` is an iconv name; ok() is false when the system has no such set.
    explicit CharsetConverter(const std::string& charset);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    bool ok() const { return m_cd != nullptr; }

    // Appends `raw` as UTF-8 to `out`. Strict: false at the first byte the set
    // cannot read, with `out` as it was. Otherwise every such byte becomes
    // U+FFFD and the rest is still read.
    bool append(std::string_view raw, std::string& out, bool strict);

private:
    void* m_cd = nullptr;  // iconv_t
};

}  // namespace kovela
