/*
 * Builds the preview reply from a parsed document: each model entity becomes an object with its
 * type, coordinates and text, in stored order, next to the four numbers of the extents.
 */
#include "dxf/dxf_reader.h"

namespace kovela::dxf {

ojson previewJson(const Document& doc) {
    ojson entities = ojson::array();
    for (const PreviewEntity& e : doc.modelEntities) {
        ojson coords = ojson::array();
        for (double v : e.coords) coords.push_back(v);
        entities.push_back(ojson{{"type", e.type}, {"coords", std::move(coords)}, {"text", e.text}});
    }
    const Box& b = doc.extents;
    return ojson{{"success", true},
                 {"bounds", {b.x1, b.y1, b.x2, b.y2}},
                 {"entities", std::move(entities)},
                 {"layout", ""}};
}

}  // namespace kovela::dxf
