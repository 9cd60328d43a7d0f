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
    std::vector<double> coords;  // see previewJson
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

// {"success": true, "bounds": [minx, miny, maxx, maxy], "entities": [...], "layout": name}
// Entity coords: line x1,y1,x2,y2; lwpolyline x0,y0,x1,y1,...; circle cx,cy,r;
// arc cx,cy,r,start,end (radians, counter-clockwise); text x,y,height,rotation,
// align,span,aligned,widthFactor: x,y the line's alignment point on its
// baseline, align where that point is along the line (0 start, 0.5 centre,
// 1 end), span > 0 the length a FIT/ALIGNED line is stretched over from x,y
// (ALIGNED, aligned 1: its height grows with it), widthFactor the glyphs' width
// against their usual width.
// Written straight into text (a large drawing's reply runs to megabytes):
// numbers in their shortest form that reads back to the same double,
// non-finite numbers as null, texts with invalid UTF-8 bytes replaced.
std::string previewJsonText(const Document& doc);
// The same reply as a JSON value.
ojson previewJson(const Document& doc);

}  // namespace kovela::dxf
