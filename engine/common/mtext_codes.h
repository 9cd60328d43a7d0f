#pragma once
// The walk over MTEXT inline formatting codes: braces, "\P" paragraphs, "\~"
// hard spaces, "\S" stacks, on/off codes ("\L") and parameterised codes up to
// their ';' ("\fSimSun|b0;", "\H0.7x;"). The DXF reader resolves MTEXT values
// with it; the recognisers strip the codes that reached a text unresolved.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kovela {

struct MTextCodeRules {
    // Decodes an escape at s[i] (a backslash) that the walk does not know, such
    // as "\U+XXXX", appending its text; answers the bytes used, 0 for none.
    std::function<std::size_t(std::string_view s, std::size_t i, std::string& out)> escape;
    // For text that may hold a plain backslash ("C:\fig"): an unknown code, or
    // a parameterised one without its ';' nearby, stays literal text. Without
    // it every backslash starts a code: an unknown one stands for its letter
    // and a parameterised one lacking its ';' runs to the end.
    bool keepUnknownCodes = false;
};

// The text with the codes resolved: paragraphs become '\n', stacks "a/b",
// everything else that only formats vanishes.
std::string walkMTextCodes(std::string_view s, const MTextCodeRules& rules);

}  // namespace kovela
