#pragma once
// The engine's own streaming DXF reader.
//
// readDocument reads an ASCII (R12 .. R2018) or binary DXF file and flattens
// every block reference into world coordinates:
//  - sheets: one text model Sheet per layout, model space first ("Model"),
//    then the paper-space layouts in tab order;
//  - previewEntities: preview geometry (lines, polylines, circles, arcs with
//    angles in radians, texts) of model space or of one paper layout, in that
//    layout's units, y pointing up.
// Bad input never crashes: it throws DxfError with a reason a user can act on.

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "common/text_model.h"
#include "dxf/dxf_error.h"
#include "dxf/tokenizer.h"

namespace kovela::dxf {

struct PreviewEntity {
    std::string type;            // "line", "lwpolyline", "circle", "arc", "text"
    std::vector<double> coords;  // see server/preview_reply.h
    std::string text;
};

struct Document {
    std::string acadVersion;     // $ACADVER, e.g. "AC1032"
    std::string codepage;        // $DWGCODEPAGE as written, e.g. "ANSI_936"
    int insunits = 0;            // $INSUNITS
    Box extents;                 // $EXTMIN/$EXTMAX when sound, else computed from model space
    std::vector<Sheet> sheets;
    std::vector<PreviewEntity> previewEntities;
    std::string previewLayout = "Model";  // whose geometry previewEntities holds
    Box previewExtents;          // extents of that layout (model space: `extents`)
    std::vector<std::string> warnings;  // what was left out and why (missing blocks, limits hit)
};

struct ReadOptions {
    bool sheets = true;   // build the text model
    bool preview = false; // build previewEntities
    // The layout whose geometry previewEntities holds: empty or "Model" for
    // model space, else a paper layout's name. A name no layout has leaves
    // previewEntities empty and previewLayout "Model".
    std::string previewLayout;
    // Set from elsewhere to end the block expansion early (a stopped task);
    // the document then holds what was placed so far.
    const std::atomic<bool>* cancel = nullptr;
};

// True when `layout` names model space (empty or "Model", any case).
bool isModelLayout(std::string_view layout);

Document readDocument(const std::string& path, const ReadOptions& options = {});

// Same, over bytes already in memory (the bytes must outlive the call only).
Document readDocumentBytes(const char* data, std::size_t size, const ReadOptions& options = {});


}  // namespace kovela::dxf
