#pragma once
// Places entities in the world: applies block references (nested, scaled,
// rotated, mirrored, arrayed) and writes texts and segments into a Sheet and,
// for model space, preview geometry. Guards against runaway expansion:
// recursion depth, self-inserting blocks, array sizes and a total budget.

#include <cstddef>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text_model.h"
#include "dxf/block_table.h"
#include "dxf/dxf_reader.h"
#include "dxf/geometry.h"
#include "dxf/raw_entity.h"
#include "dxf/text_decoder.h"

namespace kovela::dxf {

struct Bounds {
    double x1 = std::numeric_limits<double>::infinity(), y1 = x1;
    double x2 = -std::numeric_limits<double>::infinity(), y2 = x2;
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (x < x1) x1 = x;
        if (y < y1) y1 = y;
        if (x > x2) x2 = x;
        if (y > y2) y2 = y;
    }
    bool empty() const { return x1 > x2; }
    Box box() const { return empty() ? Box{} : Box{x1, y1, x2, y2}; }
};

// Where one layout's output goes.
struct SheetOut {
    Sheet sheet;
    Bounds bounds;
    std::vector<PreviewEntity>* preview = nullptr;  // model space only
};

struct FlattenLimits {
    int maxDepth = 32;                        // nested block references
    long long maxArrayCopies = 10000;         // columns × rows of one reference
    // The one budget of a document, whichever way its blocks are referenced
    // (INSERT, arrays, DIMENSION pictures): block references and dimensions
    // visited and primitives written.
    long long maxPrimitives = 5'000'000;

    // The budget for a file of `bytes`: a drawing expands to some multiple of
    // what it holds, so a few kilobytes that reference one frame a hundred
    // thousand times are cut long before the hard cap.
    static FlattenLimits forFileSize(std::size_t bytes);
};

class Flattener {
public:
    Flattener(const BlockTable& blocks, TextDecoder& decoder, const ReadOptions& options,
              std::vector<std::string>& warnings, FlattenLimits limits = {});

    // A top-level entity (from ENTITIES or a layout's block), in world coordinates.
    void emit(const RawEntity& e, const EntityStore& store, SheetOut& out);

    // Layers (raw names) whose entities are left out: switched off or frozen.
    void hideLayers(std::vector<std::string> names) { m_hiddenLayers = std::move(names); }

private:
    struct Ctx {
        int depth = 0;
        bool dimension = false;
    };
    struct TextMeta {
        TextSource source = TextSource::Text;
        std::string tag, prompt, blockName;
        int insertId = -1;
    };

    void entity(const RawEntity& e, const EntityStore& store, SheetOut& out, const Affine& m, const Ctx& ctx);
    void insert(const RawEntity& e, const EntityStore& store, SheetOut& out, const Affine& m, const Ctx& ctx);
    template <typename NameFn>
    void expand(const RawEntity& e, const BlockDef& block, SheetOut& out, const Affine& parent, const Ctx& ctx,
                long long cols, long long rows, int insertId, NameFn& name);
    void dimension(const RawEntity& e, SheetOut& out, const Affine& m, const Ctx& ctx);
    // `inBlock`: the entity belongs to a block definition, so it may be drawn
    // many times over; its words are then decoded once.
    void text(const RawEntity& e, SheetOut& out, const Affine& m, const TextMeta& meta, bool inBlock = false);
    std::string resolvedText(const RawEntity& e, bool mtext);
    void line(double x1, double y1, double x2, double y2, SheetOut& out, const Affine& m);
    void polyline(const RawEntity& e, const EntityStore& store, SheetOut& out, const Affine& m);
    void circleOrArc(const RawEntity& e, SheetOut& out, const Affine& m);
    void curve(const std::vector<Point>& local, SheetOut& out, const Affine& m);

    double cost(const BlockDef& block, int depth);  // primitives one reference expands to
    long long copies(const RawEntity& insert) const;
    bool spend(long long amount = 1);  // false once the budget is gone
    bool exhausted();  // the budget is gone (warns once), or the work was stopped
    bool onHiddenLayer(const RawEntity& e, int depth) const;
    void warnBudget();
    void warnOnce(const std::string& message);
    std::string decodeName(std::string_view raw);

    const BlockTable& m_blocks;
    TextDecoder& m_decoder;
    ReadOptions m_options;
    std::vector<std::string>& m_warnings;
    FlattenLimits m_limits;
    std::vector<const BlockDef*> m_active;  // blocks being expanded, for cycle checks
    std::set<std::string> m_warned;
    std::vector<std::string> m_hiddenLayers;
    long long m_spent = 0;
    unsigned m_sinceStopCheck = 0;
    bool m_stopped = false;  // cancelled or the engine is stopping: nothing more is placed
    int m_nextInsertId = 0;
    // Scratch space reused from entity to entity.
    std::vector<Point> m_points;
    std::string m_decoded;
    std::vector<std::string_view> m_lines;
    std::vector<double> m_widths;
    // The words of texts inside blocks, decoded and resolved: an array of
    // thousands of references to one frame decoded them thousands of times.
    std::unordered_map<const RawEntity*, std::string> m_blockTexts;
};

}  // namespace kovela::dxf
