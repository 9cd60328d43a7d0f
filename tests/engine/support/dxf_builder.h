/*
 * Builds a drawing in memory through chained calls and turns it into text only when str() or
 * save() asks for it. Each entity method composes its group pairs with start() and g(), and put()
 * appends them to whichever body m_target points at. Beginning or ending a block or layout moves
 * m_target, m_owner and m_paper together, so the same entity methods serve model space, blocks and
 * paper space. Entities keep their call order within a body, while header values, layers and
 * blocks are collected apart and may be given at any point. str() changes nothing, so it can be
 * called repeatedly or between additions.
 */
#pragma once
// A small writer of ASCII DXF text for test fixtures.
//
//   kovela::testsupport::DxfBuilder b;            // R2018, ANSI_936
//   b.extents(0, 0, 420, 297).line(0, 0, 420, 0).text(10, 10, 3.5, "图号");
//   b.beginBlock("TB").attdef("DWGNO", "图号?", "", 300, 20, 3.5).endBlock();
//   b.insert("TB", 0, 0, 1, 1, 0, {{"DWGNO", "A-001", 300, 20, 3.5}});
//   b.beginLayout("布局1").text(5, 5, 2.5, "paper").endLayout();
//   b.save(path);
//
// Strings are written byte for byte: pass UTF-8 for R2007 and later, or the
// bytes of the declared code page (e.g. GBK for ANSI_936) for older versions.
// An empty code page leaves $DWGCODEPAGE out of the header.
// With version "AC1009" (R12) no handles, block records or layouts are written.
// raw() appends arbitrary group pairs to the current space, for cases the
// helpers do not cover (POLYLINE/VERTEX, ELLIPSE, broken data, ...).

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kovela::testsupport {

// One attribute value of a block insert. insert() writes x and y as they are, without applying the
// insertion point, scale or rotation, so they must be the final position in the space that holds
// the insert.
struct DxfAttrib {
    std::string tag;
    std::string value;
    double x = 0, y = 0, height = 2.5;
};

// Grid repetition of an insert. The defaults mean a single copy, and insert() leaves out every
// group that still has its default.
struct DxfInsertArray {
    int cols = 1, rows = 1;
    double colSpacing = 0, rowSpacing = 0;
};

class DxfBuilder {
public:
    explicit DxfBuilder(std::string version = "AC1032", std::string codepage = "ANSI_936")
        : m_version(std::move(version)), m_codepage(std::move(codepage)) {}

    // Compares as text, which works because the version codes share one prefix and length:
    // "AC1009" is R12, while "AC1012" and "AC1032" sort after it.
    bool isR12() const { return m_version <= "AC1009"; }

    DxfBuilder& extents(double x1, double y1, double x2, double y2) {
        m_hasExtents = true;
        m_ext[0] = x1; m_ext[1] = y1; m_ext[2] = x2; m_ext[3] = y2;
        return *this;
    }
    DxfBuilder& insunits(int units) { m_insunits = units; return *this; }
    // A LAYER record (a negative colour: switched off; flag 1: frozen); entities
    // name their layer with group 8 through raw().
    DxfBuilder& layer(const std::string& name, int colour, int flags = 0) {
        // The records gather here and are wrapped into a table by tables(). R12 output has no
        // TABLES section, so layers do not reach it.
        m_layerTable += g(0, "LAYER") + g(5, handle()) + g(100, "AcDbSymbolTableRecord") + g(100, "AcDbLayerTableRecord") +
                        g(2, name) + g(70, static_cast<long>(flags)) + g(62, static_cast<long>(colour));
        return *this;
    }
    // Any further header variable, e.g. headerVar("$HANDSEED", 5, "FFFF").
    DxfBuilder& headerVar(const std::string& name, int code, const std::string& value) {
        m_extraHeader += g(9, name) + g(code, value);
        return *this;
    }

    DxfBuilder& line(double x1, double y1, double x2, double y2) {
        std::string e = start("LINE", "AcDbLine");
        e += g(10, x1) + g(20, y1) + g(30, 0.0) + g(11, x2) + g(21, y2) + g(31, 0.0);
        return put(e);
    }
    DxfBuilder& lwpolyline(const std::vector<std::pair<double, double>>& pts, bool closed = false) {
        std::string e = start("LWPOLYLINE", "AcDbPolyline");
        // The static_cast and the L suffixes choose the long overload of g(); a plain int would be
        // ambiguous between long and double.
        e += g(90, static_cast<long>(pts.size())) + g(70, closed ? 1L : 0L);
        for (const auto& [x, y] : pts) e += g(10, x) + g(20, y);
        return put(e);
    }
    DxfBuilder& rect(double x1, double y1, double x2, double y2) {
        // Four corners are enough, since the closed flag supplies the edge from the last one back
        // to the first.
        return lwpolyline({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, true);
    }
    DxfBuilder& circle(double cx, double cy, double r) {
        std::string e = start("CIRCLE", "AcDbCircle");
        e += g(10, cx) + g(20, cy) + g(30, 0.0) + g(40, r);
        return put(e);
    }
    // Angles in degrees, as DXF stores them.
    DxfBuilder& arc(double cx, double cy, double r, double startDeg, double endDeg) {
        std::string e = start("ARC", "AcDbCircle");
        // Centre and radius belong to the circle part of an ARC and the angles to its own part, so
        // the second subclass marker has to stand between them.
        e += g(10, cx) + g(20, cy) + g(30, 0.0) + g(40, r) + sub("AcDbArc") + g(50, startDeg) + g(51, endDeg);
        return put(e);
    }
    DxfBuilder& text(double x, double y, double height, const std::string& s, double rotDeg = 0) {
        std::string e = start("TEXT", "AcDbText");
        e += g(10, x) + g(20, y) + g(30, 0.0) + g(40, height) + g(1, s);
        if (rotDeg != 0) e += g(50, rotDeg);
        // TEXT carries its subclass marker twice in DXF, once before the position and content and
        // once more at the end.
        e += sub("AcDbText");
        return put(e);
    }
    DxfBuilder& mtext(double x, double y, double height, const std::string& s, double width = 0) {
        std::string e = start("MTEXT", "AcDbMText");
        e += g(10, x) + g(20, y) + g(30, 0.0) + g(40, height);
        if (width > 0) e += g(41, width);
        e += g(71, 1L);
        // Long contents go out in 250-byte chunks (group 3) before the last part (group 1).
        std::string rest = s;
        // Strictly greater, so the last part always goes to group 1: 600 bytes give chunks of 250,
        // 250 and a rest of 100, while exactly 250 bytes give no group 3 at all. The cut counts
        // bytes, so a multi-byte character may be split over two groups and is whole only once
        // they are joined.
        while (rest.size() > 250) {
            e += g(3, rest.substr(0, 250));
            rest.erase(0, 250);
        }
        e += g(1, rest);
        return put(e);
    }
    DxfBuilder& attdef(const std::string& tag, const std::string& prompt, const std::string& deflt,
                       double x, double y, double height, int flags = 0) {
        std::string e = start("ATTDEF", "AcDbText");
        // Group 1 is the default value and belongs to the text part; prompt, tag and flags follow
        // under the attribute definition marker.
        e += g(10, x) + g(20, y) + g(30, 0.0) + g(40, height) + g(1, deflt) + sub("AcDbAttributeDefinition");
        e += g(3, prompt) + g(2, tag) + g(70, static_cast<long>(flags));
        return put(e);
    }
    DxfBuilder& insert(const std::string& block, double x, double y, double sx = 1, double sy = 1,
                       double rotDeg = 0, const std::vector<DxfAttrib>& attribs = {},
                       const DxfInsertArray& array = {}) {
        std::string e = start("INSERT", "AcDbBlockReference");
        // Group 66 announces that ATTRIB entities follow; they then run up to the SEQEND written
        // below. Both depend on the same test, so an insert without attributes has neither.
        if (!attribs.empty()) e += g(66, 1L);
        e += g(2, block) + g(10, x) + g(20, y) + g(30, 0.0);
        if (sx != 1) e += g(41, sx);
        if (sy != 1) e += g(42, sy);
        if (rotDeg != 0) e += g(50, rotDeg);
        if (array.cols != 1) e += g(70, static_cast<long>(array.cols));
        if (array.rows != 1) e += g(71, static_cast<long>(array.rows));
        if (array.colSpacing != 0) e += g(44, array.colSpacing);
        if (array.rowSpacing != 0) e += g(45, array.rowSpacing);
        // Each attribute is an entity of its own, with its own handle, but the whole run is put()
        // as one string so nothing can come between the INSERT and its SEQEND.
        for (const auto& a : attribs) {
            e += start("ATTRIB", "AcDbText");
            e += g(10, a.x) + g(20, a.y) + g(30, 0.0) + g(40, a.height) + g(1, a.value);
            e += sub("AcDbAttribute") + g(2, a.tag) + g(70, 0L);
        }
        if (!attribs.empty()) e += start("SEQEND", "");
        return put(e);
    }
    // Appends one group pair to the current space as is.
    DxfBuilder& raw(int code, const std::string& value) { return put(g(code, value)); }
    // Pairs are written in the order given, with no handle, owner or layer added. An entity ends
    // only at the next group 0, so groups placed right after a helper call continue that helper's
    // entity.
    DxfBuilder& raw(std::initializer_list<std::pair<int, std::string>> groups) {
        std::string e;
        for (const auto& [c, v] : groups) e += g(c, v);
        return put(e);
    }

    DxfBuilder& beginBlock(const std::string& name, double baseX = 0, double baseY = 0) {
        // The braces evaluate left to right, so the record takes the first handle and the block
        // the next, for example 100 and 101 in a new builder.
        m_blocks.push_back({name, handle(), handle(), baseX, baseY, {}});
        // The push_back may move earlier blocks in memory, so the target is taken from the vector
        // afterwards and never kept across another push.
        m_target = &m_blocks.back().body;
        m_owner = m_blocks.back().recordHandle;
        return *this;
    }
    // Blocks do not nest: ending one leads back to model space, whatever was open before it.
    DxfBuilder& endBlock() { return toModel(); }

    // Paper-space layout: the first one is the active layout (its entities
    // go to ENTITIES with group 67), later ones get their own *Paper_SpaceN block.
    DxfBuilder& beginLayout(const std::string& name) {
        Layout l{name, handle(), handle(), {}};
        m_layouts.push_back(std::move(l));
        m_target = &m_layouts.back().body;
        m_owner = m_layouts.back().recordHandle;
        // True only for the first layout. Its entities share the ENTITIES section with model space
        // and need group 67 to be told apart; those of later layouts sit inside their own block.
        m_paper = m_layouts.size() == 1;
        return *this;
    }
    DxfBuilder& endLayout() { return toModel(); }

    std::string str() const {
        std::string out;
        out += g(999, "kovela test fixture");
        out += section("HEADER", header());
        if (!isR12()) out += section("TABLES", tables());
        out += section("BLOCKS", blocks());
        std::string ents = m_model;
        // The first layout's body is joined on here, after all model entities, and blocks() leaves
        // its block empty so that nothing appears twice.
        if (!m_layouts.empty()) ents += m_layouts.front().body;
        out += section("ENTITIES", ents);
        if (!isR12()) out += section("OBJECTS", objects());
        out += g(0, "EOF");
        return out;
    }

    void save(const std::string& path) const {
        // Binary mode keeps the bytes and the bare line feeds as they were composed, with no
        // newline translation on Windows.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        const std::string s = str();
        f.write(s.data(), static_cast<std::streamsize>(s.size()));
        // Covers a failed open as well: the stream is then already in a failed state and the write
        // does nothing.
        if (!f) throw std::runtime_error("cannot write " + path);
    }

private:
    // recordHandle names the BLOCK_RECORD that owns the body's entities, blockHandle the BLOCK
    // entity itself.
    struct Block {
        std::string name, recordHandle, blockHandle;
        double baseX, baseY;
        std::string body;
    };
    struct Layout {
        std::string name, recordHandle, layoutHandle;
        std::string body;
    };

    // Everything written goes through this form, the code on one line and the value on the next.
    // Values are not escaped, so one containing a line break would shift all the pairs after it.
    static std::string g(int code, const std::string& v) { return std::to_string(code) + "\n" + v + "\n"; }
    static std::string g(int code, const char* v) { return g(code, std::string(v)); }
    static std::string g(int code, long v) { return g(code, std::to_string(v)); }
    static std::string g(int code, double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.12g", v);
        std::string s = buf;
        // Makes whole numbers read as reals: 420 prints as "420" and becomes "420.0", while 3.5
        // and 1e+20 stay as they are. The n in the set keeps "inf" and "nan" from getting the
        // suffix.
        if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
        return g(code, s);
    }
    std::string sub(const char* marker) const { return isR12() || !*marker ? "" : g(100, marker); }

    // Advances the counter, so the const methods that assemble the output cannot use it and derive
    // their handles from fixed or stored values instead.
    std::string handle() { return hex(m_nextHandle++); }
    static std::string hex(unsigned v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%X", v);
        return buf;
    }

    // Common head of every entity. The groups depend on the current space: m_owner and m_paper are
    // read now, so a later switch does not affect entities already written.
    std::string start(const char* type, const char* marker) {
        std::string e = g(0, type);
        if (!isR12()) e += g(5, handle()) + g(330, m_owner) + g(100, "AcDbEntity");
        if (m_paper) e += g(67, 1L);
        e += g(8, "0");
        if (*marker) e += sub(marker);
        return e;
    }
    DxfBuilder& put(const std::string& s) {
        *m_target += s;
        return *this;
    }
    DxfBuilder& toModel() {
        m_target = &m_model;
        m_owner = kModelRecord;
        m_paper = false;
        return *this;
    }

    static std::string section(const char* name, const std::string& body) {
        return g(0, "SECTION") + g(2, name) + body + g(0, "ENDSEC");
    }
    std::string header() const {
        std::string h = g(9, "$ACADVER") + g(1, m_version);
        if (!m_codepage.empty()) h += g(9, "$DWGCODEPAGE") + g(3, m_codepage);  // empty: the header names none
        if (m_hasExtents) {
            h += g(9, "$EXTMIN") + g(10, m_ext[0]) + g(20, m_ext[1]) + g(30, 0.0);
            h += g(9, "$EXTMAX") + g(10, m_ext[2]) + g(20, m_ext[3]) + g(30, 0.0);
        }
        // -1 stands for "not set", which leaves 0 free as a value that is written.
        if (m_insunits >= 0) h += g(9, "$INSUNITS") + g(70, static_cast<long>(m_insunits));
        return h + m_extraHeader;
    }
    std::string paperName(size_t i) const {
        // The second layout gets number 0: indexes 0, 1 and 2 give *Paper_Space, *Paper_Space0 and
        // *Paper_Space1. Both tables() and blocks() use this, so a record and its block agree on
        // the name.
        return i == 0 ? "*Paper_Space" : "*Paper_Space" + std::to_string(i - 1);
    }
    std::string tables() const {
        std::string t = g(0, "TABLE") + g(2, "BLOCK_RECORD") + g(5, "1") + g(100, "AcDbSymbolTable");
        auto record = [&](const std::string& h, const std::string& name, const std::string& layout) {
            std::string r = g(0, "BLOCK_RECORD") + g(5, h) + g(100, "AcDbSymbolTableRecord") +
                            g(100, "AcDbBlockTableRecord") + g(2, name);
            // Only model space and layouts have a layout to point to; the record of an ordinary
            // block omits the group.
            if (!layout.empty()) r += g(340, layout);
            return r;
        };
        t += record(kModelRecord, "*Model_Space", kModelLayout);
        for (size_t i = 0; i < m_layouts.size(); ++i)
            t += record(m_layouts[i].recordHandle, paperName(i), m_layouts[i].layoutHandle);
        for (const auto& b : m_blocks) t += record(b.recordHandle, b.name, "");
        t += g(0, "ENDTAB");
        // Without any layer() call the table is left out entirely rather than written empty.
        if (!m_layerTable.empty())
            t += g(0, "TABLE") + g(2, "LAYER") + g(5, "2") + g(100, "AcDbSymbolTable") + m_layerTable + g(0, "ENDTAB");
        return t;
    }
    std::string blockDef(const std::string& name, const std::string& recordHandle, const std::string& blockHandle,
                         double bx, double by, const std::string& body) const {
        std::string b = g(0, "BLOCK");
        if (!isR12()) b += g(5, blockHandle) + g(330, recordHandle) + g(100, "AcDbEntity");
        b += g(8, "0") + sub("AcDbBlockBegin") + g(2, name) + g(70, 0L) + g(10, bx) + g(20, by) + g(30, 0.0) +
             g(3, name) + g(1, "");
        b += body;
        b += g(0, "ENDBLK");
        // The end marker needs a handle of its own, made by appending digits to the block's: 101
        // gives 101FFF0. This keeps the method const and the result the same on each call.
        if (!isR12()) b += g(5, blockHandle + "FFF0") + g(330, recordHandle) +
                           g(100, "AcDbEntity");
        b += g(8, "0") + sub("AcDbBlockEnd");
        return b;
    }
    std::string blocks() const {
        std::string s;
        // The model space block is an empty shell here, because its entities are written in
        // ENTITIES.
        if (!isR12()) s += blockDef("*Model_Space", kModelRecord, "20", 0, 0, "");
        for (size_t i = 0; i < m_layouts.size(); ++i)
            s += blockDef(paperName(i), m_layouts[i].recordHandle, hex(0xE0000 + static_cast<unsigned>(i)), 0, 0,
                          i == 0 ? std::string() : m_layouts[i].body);
        for (const auto& b : m_blocks) s += blockDef(b.name, b.recordHandle, b.blockHandle, b.baseX, b.baseY, b.body);
        return s;
    }
    std::string layoutObject(const std::string& h, const std::string& name, int order,
                             const std::string& record) const {
        // The last group points back at the block record, whose group 340 points at this layout,
        // so the two handles must be passed as a pair.
        return g(0, "LAYOUT") + g(5, h) + g(330, "1A") + g(100, "AcDbPlotSettings") + g(1, "") +
               g(100, "AcDbLayout") + g(1, name) + g(70, 1L) + g(71, static_cast<long>(order)) + g(330, record);
    }
    std::string objects() const {
        std::string s = g(0, "DICTIONARY") + g(5, "C") + g(330, "0") + g(100, "AcDbDictionary");
        // Model takes tab order 0, so the layouts count from 1 in the order they were begun.
        s += layoutObject(kModelLayout, "Model", 0, kModelRecord);
        for (size_t i = 0; i < m_layouts.size(); ++i)
            s += layoutObject(m_layouts[i].layoutHandle, m_layouts[i].name, static_cast<int>(i + 1),
                              m_layouts[i].recordHandle);
        return s;
    }

    static constexpr const char* kModelRecord = "1F";
    static constexpr const char* kModelLayout = "22";

    std::string m_version, m_codepage;
    std::string m_layerTable;
    bool m_hasExtents = false;
    double m_ext[4] = {0, 0, 0, 0};
    int m_insunits = -1;
    std::string m_extraHeader;
    std::string m_model;
    std::vector<Block> m_blocks;
    std::vector<Layout> m_layouts;
    // Points at the model body or at the body of the last block or layout begun. It changes
    // together with m_owner and m_paper, or entities would be stored in one space and marked as
    // belonging to another.
    std::string* m_target = &m_model;
    std::string m_owner = kModelRecord;
    bool m_paper = false;
    // Starts above the fixed handles used for the tables, model space and the dictionary, such as
    // 1F, 20 and 22, so that counted handles do not repeat them.
    unsigned m_nextHandle = 0x100;
};

}  // namespace kovela::testsupport
