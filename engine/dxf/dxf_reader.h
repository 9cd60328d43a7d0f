#pragma once
// The engine's own streaming DXF reader.
//
// readDocument reads an ASCII (R12 .. R2018) or binary DXF file and flattens
// every block reference into world coordinates:
//  - sheets: one text model Sheet per layout, model space first ("Model"),
//    then the paper-space layouts in tab order;
//  - modelEntities: model-space preview geometry (lines, polylines, circles,
//    arcs with angles in radians, texts), drawing units, y pointing up.
// Bad input never crashes: it throws DxfError with a reason a user can act on.

#include <string>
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
    std::vector<PreviewEntity> modelEntities;
    std::vector<std::string> warnings;  // what was left out and why (missing blocks, limits hit)
};

struct ReadOptions {
    bool sheets = true;   // build the text model
    bool preview = false; // build modelEntities
};

Document readDocument(const std::string& path, const ReadOptions& options = {});

// Same, over bytes already in memory (the bytes must outlive the call only).
Document readDocumentBytes(const char* data, std::size_t size, const ReadOptions& options = {});

// {"success": true, "bounds": [minx, miny, maxx, maxy], "entities": [...], "layout": ""}
// Entity coords: line x1,y1,x2,y2; lwpolyline x0,y0,x1,y1,...; circle cx,cy,r;
// arc cx,cy,r,start,end (radians, counter-clockwise); text x,y,height,rotation.
ojson previewJson(const Document& doc);

}  // namespace kovela::dxf
