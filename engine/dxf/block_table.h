#pragma once
// Block definitions read from the BLOCKS section, found by name the way CAD
// programs do (ASCII letters compare without case).

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dxf/raw_entity.h"

namespace kovela::dxf {

struct BlockDef {
    std::string_view name;              // raw bytes as in the file
    std::string_view recordHandle;      // owner BLOCK_RECORD (group 330), R2000 and later
    double baseX = 0, baseY = 0;
    int flags = 0;                      // 4 = external reference
    EntityStore store;
    std::vector<std::uint32_t> attdefs; // indices of ATTDEF entities in store.entities
    // What one reference expands to (primitives, nested references included);
    // worked out once by the flattener, -1 until then.
    mutable double expandedCost = -1;
    mutable bool costing = false;
};

class BlockTable {
public:
    // Adds a definition; a later one of the same name replaces the earlier one.
    BlockDef& add(std::string_view name);
    const BlockDef* find(std::string_view name) const;
    const std::deque<BlockDef>& all() const { return m_blocks; }

private:
    static void key(std::string_view name, std::string& out);
    std::deque<BlockDef> m_blocks;
    std::unordered_map<std::string, std::size_t> m_index;
    mutable std::string m_key;
};

}  // namespace kovela::dxf
