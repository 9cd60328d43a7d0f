#pragma once
// The reply of the drawing-preview route, written from the DXF reader's
// preview geometry.

#include <string>

#include "common/records.h"
#include "dxf/dxf_reader.h"

namespace kovela::server {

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
std::string previewReplyText(const dxf::Document& doc);
// The same reply as a JSON value.
ojson previewReply(const dxf::Document& doc);

}  // namespace kovela::server
