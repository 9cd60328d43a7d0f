#include "recognize/stacked_copies.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

namespace kovela::recognize {

namespace {

// Everything but the position: texts that differ here are never one stack.
std::string lookKey(const TextItem& t) {
    std::string key = t.text;
    key += '\0';
    key += t.tag;
    key += '\0';
    for (double v : {t.height, t.rotation, static_cast<double>(t.source)}) {
        char bytes[sizeof(double)];
        std::memcpy(bytes, &v, sizeof v);
        key.append(bytes, sizeof bytes);
    }
    return key;
}

struct CellHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& c) const {
        return std::hash<std::int64_t>{}(c.first) * 1000003u ^ std::hash<std::int64_t>{}(c.second);
    }
};

std::size_t root(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

std::vector<char> stackedCopies(const std::vector<TextItem>& texts) {
    std::vector<char> copy(texts.size(), 0);
    // Texts that look alike, grouped first: almost every group is one text.
    std::unordered_map<std::string, std::vector<std::size_t>> alike;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const TextItem& t = texts[i];
        if (std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.height)) alike[lookKey(t)].push_back(i);
    }
    for (const auto& [key, group] : alike) {
        if (group.size() < 2) continue;
        // Positions fall into cells a tenth of the text's height wide; copies
        // in one cell or in touching cells are one stack. That is linear in
        // the copies however densely they lie.
        const double h = texts[group.front()].height > 0 ? texts[group.front()].height : 1.0;
        const double cellSize = 0.1 * h;
        std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::size_t, CellHash> firstInCell;
        std::vector<std::size_t> parent(group.size());
        std::iota(parent.begin(), parent.end(), 0);
        for (std::size_t g = 0; g < group.size(); ++g) {
            const TextItem& t = texts[group[g]];
            const double qx = std::floor(t.x / cellSize), qy = std::floor(t.y / cellSize);
            // Beyond this a coordinate has no room for a tenth of a height.
            if (std::abs(qx) > 1e15 || std::abs(qy) > 1e15) continue;
            const std::pair<std::int64_t, std::int64_t> cell{static_cast<std::int64_t>(qx), static_cast<std::int64_t>(qy)};
            auto [it, fresh] = firstInCell.emplace(cell, g);
            if (!fresh) {
                parent[root(parent, g)] = root(parent, it->second);
                continue;
            }
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    if (dx == 0 && dy == 0) continue;
                    auto n = firstInCell.find({cell.first + dx, cell.second + dy});
                    if (n == firstInCell.end()) continue;
                    const std::size_t a = root(parent, g), b = root(parent, n->second);
                    // The earlier text stays the stack's root, so it is the one kept.
                    if (a != b) parent[std::max(a, b)] = std::min(a, b);
                }
        }
        for (std::size_t g = 0; g < group.size(); ++g)
            if (root(parent, g) != g) copy[group[g]] = 1;
    }
    return copy;
}

}  // namespace kovela::recognize
