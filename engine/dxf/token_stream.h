#pragma once
// The tokenizer with one group of look-ahead: an entity ends where the next
// group 0 begins, and that group must be seen again by the caller.

#include "dxf/tokenizer.h"

namespace kovela::dxf {

class TokenStream {
public:
    TokenStream(const char* data, std::size_t size) : m_tok(data, size) {}

    bool next(Token& t) {
        if (m_held) {
            m_held = false;
            t = m_hold;
            return true;
        }
        return m_tok.next(t);
    }
    void putBack(const Token& t) {
        m_hold = t;
        m_held = true;
    }
    bool binary() const { return m_tok.binary(); }

private:
    Tokenizer m_tok;
    Token m_hold;
    bool m_held = false;
};

}  // namespace kovela::dxf
