#pragma once
// Walks the sections of a DXF file and builds a Document: HEADER (version,
// code page, extents, units), TABLES (block records), BLOCKS (definitions),
// ENTITIES (flattened as they are read) and OBJECTS (layouts).

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dxf/block_table.h"
#include "dxf/dxf_reader.h"
#include "dxf/entity_parser.h"
#include "dxf/flattener.h"
#include "dxf/text_decoder.h"
#include "dxf/token_stream.h"

namespace kovela::dxf {

class DocumentReader {
public:
    DocumentReader(const char* data, std::size_t size, const ReadOptions& options);
    Document run();

private:
    struct LayoutInfo {
        std::string_view name;
        int order = 0;
        std::string_view record;  // BLOCK_RECORD handle
    };

    bool next(Token& t);               // any group; false at the end of data
    void need(Token& t);               // a group inside m_section; throws when the data ends
    void readSection(std::string_view name);
    void readHeader();
    void readEach(std::string_view type, void (DocumentReader::*read)());
    void readTables();
    void readBlocks();
    void readEntities();
    void readObjects();
    void skipSection();
    void readBlockRecord();
    void readLayer();
    void readLayout();
    void configureDecoder();
    void finish();
    void flattenStore(const EntityStore& store, SheetOut& out, bool onlyPaper, bool onlyModel);
    std::string_view recordName(std::string_view handle) const;
    // Preview of a paper layout: whether `layout` is the one asked for (and
    // not yet found); hand its geometry to the document.
    bool wantsPreviewOf(const std::string& layout) const;
    void takePaperPreview(SheetOut& out);
    void placePreview(const SheetOut& out);

    const char* m_data;
    std::size_t m_size;
    ReadOptions m_options;
    TokenStream m_ts;
    std::string_view m_section;
    Document m_doc;
    TextDecoder m_decoder;
    bool m_decoderReady = false;
    BlockTable m_blocks;
    StringArena m_arena;
    bool m_blocksSeen = false;
    EntityStore m_scratch;
    EntityStore m_pending;             // ENTITIES read before BLOCKS: flattened at the end
    std::unordered_map<std::string_view, std::string_view> m_records;  // BLOCK_RECORD handle -> name
    std::vector<std::string> m_hiddenLayers;  // raw names of layers switched off or frozen
    std::vector<LayoutInfo> m_layouts;
    bool m_haveExtMin = false, m_haveExtMax = false;
    double m_ext[4] = {0, 0, 0, 0};
    SheetOut m_model;
    SheetOut m_paper;                  // the active paper layout's entities from ENTITIES
    bool m_paperPreview = false;       // the preview asked for is a paper layout's
    std::vector<PreviewEntity> m_activePaperEntities;
    std::unique_ptr<Flattener> m_flattener;
};

}  // namespace kovela::dxf
