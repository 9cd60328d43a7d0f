/*
 * Keeps definitions in a deque, which leaves references from add valid as it grows, and indexes
 * them by upper-cased name. A redefinition redirects the index, while the earlier definition stays
 * listed in all().
 */
#include "dxf/block_table.h"

namespace kovela::dxf {

void BlockTable::key(std::string_view name, std::string& out) {
    out.assign(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

BlockDef& BlockTable::add(std::string_view name) {
    key(name, m_key);
    m_blocks.emplace_back();
    m_blocks.back().name = name;
    m_index[m_key] = m_blocks.size() - 1;
    return m_blocks.back();
}

const BlockDef* BlockTable::find(std::string_view name) const {
    // Reuses the shared key buffer to save allocations, so even lookups on one table must not run
    // concurrently.
    key(name, m_key);
    const auto it = m_index.find(m_key);
    return it == m_index.end() ? nullptr : &m_blocks[it->second];
}

}  // namespace kovela::dxf
