/*
 * Turns the bytes of a DXF file into a Document with one sheet per layout. Each section is walked
 * group by group, and block definitions, block records, layers and layouts are collected in
 * members that later sections and the final step use. Entities go straight to the flattener once a
 * BLOCKS section has been seen; before that they wait, since an insert needs its block. The
 * closing step flattens what waited, settles the extents, matches layouts to their paper blocks
 * and places the preview. Names stay views into the input along the way, so the input must outlive
 * the reader.
 */
#include "dxf/document_reader.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "dxf/mapped_file.h"

namespace kovela::dxf {

namespace {

// Folds ASCII letters and leaves other bytes as they are, so it works on names not yet decoded.
// The size test comes first because std::equal reads as many characters from b as a has.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
               return up(x) == up(y);
           });
}

// NUL counts as blank too, so a file that is nothing but zero padding is reported as empty. The
// scan stops at the first other byte.
bool onlyWhitespace(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') return false;
    }
    return true;
}

std::string_view trimView(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Compares the first 12 characters, the length of "*Paper_Space": "*PAPER_SPACE3" matches,
// "*Paper" is too short.
bool isPaperBlock(std::string_view name) { return name.size() >= 12 && equalsNoCase(name.substr(0, 12), "*Paper_Space"); }

}  // namespace

DocumentReader::DocumentReader(const char* data, std::size_t size, const ReadOptions& options)
    : m_data(data), m_size(size), m_options(options), m_ts(data, size) {
    // Both preview pointers lead into members of this same object, so the reader must stay where
    // it was built until run() is done.
    m_model.sheet.layout = "Model";
    m_paperPreview = options.preview && !isModelLayout(options.previewLayout);
    if (options.preview && !m_paperPreview) m_model.preview = &m_doc.previewEntities;
    // The active paper layout's entities are read before its name is known.
    if (m_paperPreview) m_paper.preview = &m_activePaperEntities;
    // Room for what a drawing of this size usually holds, so the big vectors
    // do not grow by copying (a copy briefly needs twice the memory). Capacity
    // that is never written is never backed by physical pages.
    const std::size_t estimate = std::min<std::size_t>(size / 120, 20'000'000);
    if (options.sheets) {
        m_model.sheet.texts.reserve(estimate);
        m_model.sheet.segments.reserve(estimate);
    }
    if (options.preview && !m_paperPreview) m_doc.previewEntities.reserve(estimate);
    m_flattener = std::make_unique<Flattener>(m_blocks, m_decoder, m_options, m_doc.warnings,
                                              FlattenLimits::forFileSize(size));
}

bool DocumentReader::next(Token& t) { return m_ts.next(t); }

// For places where a section is still open: running out of data there is an error that names the
// section, while next() lets the caller treat the end as normal.
void DocumentReader::need(Token& t) {
    if (!m_ts.next(t))
        throwCorrupt(std::string(m_section) + " 段没有结束（缺少 ENDSEC），文件可能不完整");
}

Document DocumentReader::run() {
    if (m_size == 0 || onlyWhitespace(m_data, m_size)) throw DxfError("DXF 文件为空");

    Token t;
    // The first group tells whether this is DXF at all.
    try {
        // Group 999 is a comment and may come before the first section. next() can also throw on
        // malformed data, and the handler below rewords either failure.
        do {
            if (!next(t)) throw DxfError("没有找到任何段（SECTION）");
        } while (t.code == 999);
    } catch (const DxfError& e) {
        // Whatever broke in the first group, the file is not DXF: say that, with the detail.
        std::string detail = e.what();
        const std::string corrupt = "DXF 文件已截断或损坏：";
        // A prefix test: the general "truncated or corrupt" lead-in is cut off so that the new
        // message does not carry two lead-ins, and the rest is kept as detail.
        if (detail.rfind(corrupt, 0) == 0) detail.erase(0, corrupt.size());
        throw DxfError("不是 DXF 文件：" + detail);
    }
    if (!(t.code == 0 && (t.value == "SECTION" || t.value == "EOF")))
        throw DxfError("不是 DXF 文件：开头应为“0 / SECTION”");
    // The main loop has to see this group again, as it opens the first section or ends the file.
    m_ts.putBack(t);

    // The loop ends at EOF or at the end of the data, so a missing EOF marker is accepted as long
    // as the last section was closed.
    while (next(t)) {
        if (t.code != 0) continue;  // stray groups between sections
        if (t.value == "EOF") break;
        if (t.value != "SECTION") continue;
        Token name;
        if (!next(name)) throwCorrupt("文件在 SECTION 之后结束");
        if (name.code != 2) throwCorrupt(name.location() + "：SECTION 之后应为段名（组码 2），实际为组码 " + std::to_string(name.code));
        readSection(trimView(name.value));
    }
    finish();
    // The document is moved out, so run() can be called just once per reader.
    return std::move(m_doc);
}

void DocumentReader::readSection(std::string_view name) {
    m_section = name;
    // Text may need decoding in any section but HEADER, so the decoder is set up here at the
    // latest. If another section comes first, it is configured without a version or code page, and
    // a later HEADER does not change that.
    if (name != "HEADER") configureDecoder();
    if (name == "HEADER") readHeader();
    else if (name == "TABLES") readTables();
    else if (name == "BLOCKS") readBlocks();
    else if (name == "ENTITIES") readEntities();
    else if (name == "OBJECTS") readObjects();
    else skipSection();
}

void DocumentReader::skipSection() {
    Token t;
    do need(t);
    while (!(t.code == 0 && t.value == "ENDSEC"));
}

void DocumentReader::configureDecoder() {
    if (m_decoderReady) return;
    m_decoderReady = true;
    // Versions compare as plain strings, which works because the codes have equal length: "AC1015"
    // sorts below "AC1021", "AC1032" above. DXF text is UTF-8 from AC1021 on.
    const bool utf8File = !m_doc.acadVersion.empty() && m_doc.acadVersion >= "AC1021";
    m_decoder.configure(m_doc.codepage, utf8File, m_ts.binary() ? nullptr : m_data, m_ts.binary() ? 0 : m_size);
}

void DocumentReader::readHeader() {
    Token t;
    // The variable named by the latest group 9; the value groups after it belong to it until the
    // next group 9.
    std::string_view var;
    while (true) {
        need(t);
        if (t.code == 0) {
            if (t.value == "ENDSEC") break;
            continue;
        }
        if (t.code == 9) {
            var = trimView(t.value);
            continue;
        }
        if (var == "$ACADVER" && t.code == 1) {
            m_doc.acadVersion = std::string(trimView(t.value));
        } else if (var == "$DWGCODEPAGE" && t.code == 3) {
            m_doc.codepage = std::string(trimView(t.value));
        } else if (var == "$INSUNITS" && t.code == 70) {
            m_doc.insunits = t.asInt32();
        } else if (var == "$EXTMIN" || var == "$EXTMAX") {
            // m_ext holds min x, min y, max x, max y, so $EXTMAX starts at index 2. The z value in
            // group 30 takes the continue and leaves the flags alone.
            double* slot = var == "$EXTMIN" ? m_ext : m_ext + 2;
            if (t.code == 10) slot[0] = t.asDouble();
            else if (t.code == 20) slot[1] = t.asDouble();
            else continue;
            (var == "$EXTMIN" ? m_haveExtMin : m_haveExtMax) = true;
        }
    }
    m_section = {};
    configureDecoder();
}

// Walks a section up to its ENDSEC and hands every object of `type` to `read`.
void DocumentReader::readEach(std::string_view type, void (DocumentReader::*read)()) {
    Token t;
    need(t);
    while (true) {
        if (t.code == 0 && t.value == "ENDSEC") return;
        if (t.code == 0 && t.value == type) {
            (this->*read)();
            // The callback puts back the group 0 that ended its object, and this fetches it again.
            // Without that, the second of two adjacent objects would be passed over.
            need(t);
            continue;
        }
        need(t);
    }
}

void DocumentReader::readTables() {
    Token t;
    need(t);
    while (true) {
        if (t.code == 0 && t.value == "ENDSEC") break;
        // Matches the records themselves: a table's header gives its type in a group 2, so it does
        // not pass for a LAYER here.
        if (t.code == 0 && (t.value == "BLOCK_RECORD" || t.value == "LAYER")) {
            if (t.value == "LAYER") readLayer();
            else readBlockRecord();
            need(t);
            continue;
        }
        need(t);
    }
    // Handed over once the whole section is read, so that entities emitted from later sections are
    // checked against the full list.
    m_flattener->hideLayers(std::move(m_hiddenLayers));
}

void DocumentReader::readLayer() {
    // A layer switched off (negative colour) or frozen (flag 1) shows nothing
    // on screen or paper: what is drawn on it is no part of the drawing.
    Token t;
    std::string_view name;
    int flags = 0, colour = 7;
    while (true) {
        need(t);
        if (t.code == 0) {
            m_ts.putBack(t);
            break;
        }
        if (t.code == 2 && name.empty()) name = trimView(t.value);
        else if (t.code == 70) flags = t.asInt32();
        else if (t.code == 62) colour = t.asInt32();
    }
    // Flags 5 has bit 1 set and hides the layer, flags 4 does not; colour -3 hides it as well. A
    // layer without these groups keeps flags 0 and colour 7 and stays visible.
    if (!name.empty() && ((flags & 1) != 0 || colour < 0)) m_hiddenLayers.emplace_back(name);
}

void DocumentReader::readBlockRecord() {
    Token t;
    std::string_view handle, name;
    while (true) {
        need(t);
        if (t.code == 0) {
            m_ts.putBack(t);
            break;
        }
        if (t.code == 5 && handle.empty()) handle = trimView(t.value);
        else if (t.code == 2 && name.empty()) name = t.value;
    }
    // Layouts refer to their block by this handle, and recordName looks it up here. If a handle
    // occurs twice, the later record wins.
    if (!handle.empty()) m_records[handle] = name;
}

void DocumentReader::readBlocks() {
    // From here on readEntities flattens at once instead of storing.
    m_blocksSeen = true;
    Token t;
    need(t);
    while (true) {
        if (t.code != 0) {
            need(t);
            continue;
        }
        if (t.value == "ENDSEC") return;
        if (t.value != "BLOCK") {
            need(t);
            continue;
        }
        // Block header groups, then its entities up to ENDBLK.
        std::string_view name, record;
        double bx = 0, by = 0;
        int flags = 0;
        while (true) {
            need(t);
            if (t.code == 0) break;
            switch (t.code) {
                case 2: name = t.value; break;
                // Group 3 repeats the block name and serves as a fallback; a group 2 replaces it
                // whichever comes first.
                case 3: if (name.empty()) name = t.value; break;
                case 10: bx = t.asDouble(); break;
                case 20: by = t.asDouble(); break;
                case 70: flags = t.asInt32(); break;
                case 330: if (record.empty()) record = trimView(t.value); break;
                default: break;
            }
        }
        BlockDef& block = m_blocks.add(name);
        block.recordHandle = record;
        block.baseX = std::isfinite(bx) ? bx : 0;
        block.baseY = std::isfinite(by) ? by : 0;
        block.flags = flags;
        while (true) {
            // t holds a group 0 here.
            if (t.value == "ENDBLK" || t.value == "ENDSEC" || t.value == "BLOCK") break;
            RawEntity e;
            if (!readEntity(m_ts, t.value, e, block.store, m_arena)) need(t);  // throws: data ended
            if (e.kind != EntityKind::Other) {
                // The index is taken before the push: with 4 entities stored, the AttDef becomes
                // number 4. The two statements must stay in this order.
                if (e.kind == EntityKind::AttDef)
                    block.attdefs.push_back(static_cast<std::uint32_t>(block.store.entities.size()));
                block.store.entities.push_back(e);
            }
            need(t);
        }
        if (t.value == "ENDBLK") {
            // ENDBLK has groups of its own, which are passed over before the next group 0 is
            // fetched.
            if (!skipToNextEntity(m_ts)) need(t);
            need(t);
        }
    }
}

void DocumentReader::readEntities() {
    Token t;
    need(t);
    while (true) {
        if (t.code != 0) {
            need(t);
            continue;
        }
        if (t.value == "ENDSEC") return;
        // With blocks known, one scratch store is emitted and cleared per entity, so memory does
        // not grow with the section. Otherwise the entities pile up in m_pending until finish().
        EntityStore& store = m_blocksSeen ? m_scratch : m_pending;
        RawEntity e;
        if (!readEntity(m_ts, t.value, e, store, m_arena)) need(t);
        if (e.kind != EntityKind::Other) {
            if (m_blocksSeen) {
                m_flattener->emit(e, store, e.paperSpace ? m_paper : m_model);
                store.clear();
            } else {
                store.entities.push_back(e);
            }
        }
        need(t);
    }
}

void DocumentReader::readObjects() { readEach("LAYOUT", &DocumentReader::readLayout); }

void DocumentReader::readLayout() {
    Token t;
    LayoutInfo info;
    bool inLayout = false;
    std::string_view lastName, lastRecord;
    while (true) {
        need(t);
        if (t.code == 0) {
            m_ts.putBack(t);
            break;
        }
        if (t.code == 100) {
            // Plot settings come before this marker and use group 1 as well, for the page setup
            // name. With "A3" before the marker and "Plan" after it, the layout is named "Plan".
            inLayout = trimView(t.value) == "AcDbLayout";
        } else if (t.code == 1) {
            lastName = t.value;
            if (inLayout) info.name = t.value;
        } else if (t.code == 71 && inLayout) {
            info.order = t.asInt32();
        } else if (t.code == 330) {
            lastRecord = trimView(t.value);
            // The first 330 after the marker is the layout's block record; one before the marker
            // is the object's owner and merely serves as a fallback.
            if (inLayout && info.record.empty()) info.record = lastRecord;
        }
    }
    // Writers that leave out subclass markers: the last name and owner win.
    if (info.name.empty()) info.name = lastName;
    if (info.record.empty()) info.record = lastRecord;
    m_layouts.push_back(info);
}

std::string_view DocumentReader::recordName(std::string_view handle) const {
    if (const auto it = m_records.find(handle); it != m_records.end()) return it->second;
    // Files whose block records gave no such handle may still carry it as the owner (group 330) of
    // the BLOCK itself.
    for (const BlockDef& b : m_blocks.all())
        if (b.recordHandle == handle) return b.name;
    return {};
}

// The two flags filter by the entity's paper space mark; with both false everything is emitted, as
// suits a store that belongs to one layout already.
void DocumentReader::flattenStore(const EntityStore& store, SheetOut& out, bool onlyPaper, bool onlyModel) {
    for (const RawEntity& e : store.entities) {
        if ((onlyPaper && !e.paperSpace) || (onlyModel && e.paperSpace)) continue;
        m_flattener->emit(e, store, out);
    }
}

void DocumentReader::finish() {
    configureDecoder();
    // Entities read before any block definition, now that blocks are known.
    flattenStore(m_pending, m_model, false, true);
    flattenStore(m_pending, m_paper, true, false);
    if (const BlockDef* ms = m_blocks.find("*Model_Space")) flattenStore(ms->store, m_model, false, false);

    // Header extents count if both corners were given, are in order, lie below 1e19 and are not a
    // single point. Drawings without extents carry values such as 1e20, which fail here, and NaN
    // fails too. A flat box 100 wide and 0 high passes, since the sum is 100. Otherwise the bounds
    // of the flattened model are used.
    const bool headerExtents = m_haveExtMin && m_haveExtMax && m_ext[0] <= m_ext[2] && m_ext[1] <= m_ext[3] &&
                               std::all_of(m_ext, m_ext + 4, [](double v) { return std::fabs(v) < 1e19; }) &&
                               (m_ext[2] - m_ext[0]) + (m_ext[3] - m_ext[1]) > 0;
    m_doc.extents = headerExtents ? Box{m_ext[0], m_ext[1], m_ext[2], m_ext[3]} : m_model.bounds.box();
    m_model.sheet.extents = m_doc.extents;
    m_doc.previewExtents = m_doc.extents;
    if (m_options.sheets) m_doc.sheets.push_back(std::move(m_model.sheet));

    // Paper layouts in tab order; the model layout is the sheet above.
    std::stable_sort(m_layouts.begin(), m_layouts.end(),
                     [](const LayoutInfo& a, const LayoutInfo& b) { return a.order < b.order; });
    bool activePaperPlaced = false;
    for (const LayoutInfo& l : m_layouts) {
        const std::string_view record = recordName(l.record);
        // The model layout is recognised by its block, or by its name when the record cannot be
        // resolved.
        if (equalsNoCase(record, "*Model_Space") || (record.empty() && equalsNoCase(l.name, "Model"))) continue;
        SheetOut out;
        out.sheet.layout = m_decoder.decode(l.name);
        const bool previewed = wantsPreviewOf(out.sheet.layout);
        if (equalsNoCase(record, "*Paper_Space")) {
            // The active layout's geometry is moved out below, so a second layout that resolves to
            // the same block has nothing left to show and is dropped.
            if (activePaperPlaced) continue;
            activePaperPlaced = true;
            out.sheet.segments = std::move(m_paper.sheet.segments);
            out.sheet.texts = std::move(m_paper.sheet.texts);
            out.bounds = m_paper.bounds;
            // Must come before the flattening below: it replaces the document's preview entities,
            // and what the block holds is then added to them.
            if (previewed) takePaperPreview(out);
            if (const BlockDef* ps = m_blocks.find("*Paper_Space")) flattenStore(ps->store, out, false, false);
        } else if (!record.empty()) {
            if (previewed) out.preview = &m_doc.previewEntities;
            // Other paper layouts keep their entities in their own blocks, such as
            // "*Paper_Space0". A record naming an ordinary block adds no geometry, but the layout
            // still gets its sheet.
            if (const BlockDef* b = m_blocks.find(record); b && isPaperBlock(record)) flattenStore(b->store, out, false, false);
        }
        out.sheet.extents = out.bounds.box();
        if (previewed) placePreview(out);
        if (m_options.sheets) m_doc.sheets.push_back(std::move(out.sheet));
    }
    // Paper space without layout objects (R12) still gets a sheet, so nothing is lost.
    if (!activePaperPlaced) {
        SheetOut out;
        out.sheet.layout = "Layout1";
        out.sheet.segments = std::move(m_paper.sheet.segments);
        out.sheet.texts = std::move(m_paper.sheet.texts);
        out.bounds = m_paper.bounds;
        const bool previewed = wantsPreviewOf(out.sheet.layout);
        if (previewed) takePaperPreview(out);
        if (const BlockDef* ps = m_blocks.find("*Paper_Space")) flattenStore(ps->store, out, false, false);
        if (previewed) placePreview(out);
        // Unlike a layout that the file declares, this made-up one is left out when it holds
        // nothing.
        if (!out.bounds.empty()) {
            out.sheet.extents = out.bounds.box();
            if (m_options.sheets) m_doc.sheets.push_back(std::move(out.sheet));
        }
    }
}

bool DocumentReader::wantsPreviewOf(const std::string& layout) const {
    // placePreview overwrites previewLayout, which turns this false afterwards: of two layouts
    // with the same name, the first in tab order gets the preview.
    return m_paperPreview && m_doc.previewLayout == "Model" && layout == m_options.previewLayout;
}

void DocumentReader::takePaperPreview(SheetOut& out) {
    m_doc.previewEntities = std::move(m_activePaperEntities);
    out.preview = &m_doc.previewEntities;
}

void DocumentReader::placePreview(const SheetOut& out) {
    m_doc.previewLayout = out.sheet.layout;
    m_doc.previewExtents = out.bounds.box();
}

Document readDocumentBytes(const char* data, std::size_t size, const ReadOptions& options) {
    DocumentReader reader(data, size, options);
    return reader.run();
}

Document readDocument(const std::string& path, const ReadOptions& options) {
    // The mapping must stay open for the whole read, since the reader works on views into it.
    MappedFile file(path);
    return readDocumentBytes(file.data(), file.size(), options);
}

}  // namespace kovela::dxf
