/*
 * Builds a DXF drawing in memory as a text of group codes and values. Each drawing call appends
 * its entity to one buffer and widens the running extents; nothing is written to disk. The header
 * needs the final extents and a handle beyond those used, so str() composes header, layer table
 * and entities only when asked. It changes no state and gives the drawing as it stands at that
 * moment.
 */
#include "samples/dxf_writer.h"

#include <algorithm>
#include <cstdio>

namespace kovela {

namespace {

std::string num(double v) {
    char buf[40];
    // Six significant digits: 0.015 stays as it is, while 123456.7 becomes 123457.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// The code and its value take one line each, so a value must hold no line break; one would shift
// every pair after it.
void pair(std::string& out, int code, const std::string& value) {
    out += std::to_string(code);
    out += '\n';
    out += value;
    out += '\n';
}

// A point in the group codes base, base + 10 and base + 20 (z is always 0).
void point(std::string& out, int base, double x, double y) {
    pair(out, base, num(x));
    pair(out, base + 10, num(y));
    pair(out, base + 20, "0");
}

}  // namespace

void DxfWriter::entityStart(const char* type, const std::string& layer, const char* subclass) {
    std::string& o = m_entities;
    pair(o, 0, type);
    pair(o, 5, nextHandle());
    // A 100 marker names the class that the codes after it belong to. The layer therefore follows
    // AcDbEntity, and the geometry must be written after the marker that ends this method.
    pair(o, 100, "AcDbEntity");
    pair(o, 8, layer);
    pair(o, 100, subclass);
}

std::string DxfWriter::nextHandle() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", m_handle++);
    return buf;
}

void DxfWriter::extend(double x, double y) {
    // The first point sets all four limits. Starting from the initial zeros would pull the origin
    // into a drawing that begins at (100, 100).
    if (m_empty) {
        m_minX = m_maxX = x;
        m_minY = m_maxY = y;
        m_empty = false;
        return;
    }
    m_minX = std::min(m_minX, x);
    m_maxX = std::max(m_maxX, x);
    m_minY = std::min(m_minY, y);
    m_maxY = std::max(m_maxY, y);
}

// Names are not checked for duplicates. str() writes layer "0" itself, so it must not be added
// here.
void DxfWriter::addLayer(const std::string& name, int colour) { m_layers.push_back({name, colour}); }

void DxfWriter::line(const std::string& layer, double x1, double y1, double x2, double y2) {
    entityStart("LINE", layer, "AcDbLine");
    point(m_entities, 10, x1, y1);
    point(m_entities, 11, x2, y2);
    extend(x1, y1);
    extend(x2, y2);
}

void DxfWriter::rect(const std::string& layer, double x1, double y1, double x2, double y2) {
    // Four separate LINE entities, each with its own handle, running from corner to corner.
    line(layer, x1, y1, x2, y1);
    line(layer, x2, y1, x2, y2);
    line(layer, x2, y2, x1, y2);
    line(layer, x1, y2, x1, y1);
}

void DxfWriter::circle(const std::string& layer, double cx, double cy, double r) {
    entityStart("CIRCLE", layer, "AcDbCircle");
    point(m_entities, 10, cx, cy);
    pair(m_entities, 40, num(r));
    extend(cx - r, cy - r);
    extend(cx + r, cy + r);
}

void DxfWriter::arc(const std::string& layer, double cx, double cy, double r, double startDeg, double endDeg) {
    std::string& o = m_entities;
    entityStart("ARC", layer, "AcDbCircle");
    point(o, 10, cx, cy);
    pair(o, 40, num(r));
    // Centre and radius belong to the circle class and the angles, in degrees, to the arc class,
    // so this marker has to stand between them.
    pair(o, 100, "AcDbArc");
    pair(o, 50, num(startDeg));
    pair(o, 51, num(endDeg));
    // The extents take the full circle: a half arc from 0 to 180 degrees around (120, 200) with
    // radius 40 still counts down to y = 160.
    extend(cx - r, cy - r);
    extend(cx + r, cy + r);
}

void DxfWriter::text(const std::string& layer, double x, double y, double height, const std::string& value) {
    std::string& o = m_entities;
    entityStart("TEXT", layer, "AcDbText");
    point(o, 10, x, y);
    pair(o, 40, num(height));
    pair(o, 1, value);
    // TEXT carries its AcDbText marker twice in the DXF format.
    pair(o, 100, "AcDbText");
    // Only the insertion point counts; the width and height of the lettering do not widen the
    // extents.
    extend(x, y);
}

std::string DxfWriter::str() const {
    std::string o;
    o.reserve(m_entities.size() + 4096);
    pair(o, 0, "SECTION");
    pair(o, 2, "HEADER");
    pair(o, 9, "$ACADVER");
    pair(o, 1, "AC1032");
    pair(o, 9, "$DWGCODEPAGE");
    pair(o, 3, "ANSI_936");
    pair(o, 9, "$INSUNITS");
    pair(o, 70, "4");
    pair(o, 9, "$EXTMIN");
    point(o, 10, m_minX, m_minY);
    pair(o, 9, "$EXTMAX");
    point(o, 10, m_maxX, m_maxY);
    pair(o, 9, "$HANDSEED");
    char seed[16];
    // The seed must lie above every handle in use. After three entities m_handle is 0x103 and the
    // seed 203 in hex.
    std::snprintf(seed, sizeof seed, "%X", m_handle + 0x100);
    pair(o, 5, seed);
    pair(o, 0, "ENDSEC");

    pair(o, 0, "SECTION");
    pair(o, 2, "TABLES");
    pair(o, 0, "TABLE");
    pair(o, 2, "LAYER");
    pair(o, 5, "2");
    pair(o, 100, "AcDbSymbolTable");
    // One more than the added layers, for the built-in layer "0".
    pair(o, 70, std::to_string(m_layers.size() + 1));
    // Layer records use handles from 0x10 and entities from 0x100, which leaves room for 240
    // layers, "0" included, before the two ranges meet.
    unsigned h = 0x10;
    auto layerEntry = [&](const std::string& name, int colour) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", h++);
        pair(o, 0, "LAYER");
        pair(o, 5, handle);
        pair(o, 100, "AcDbSymbolTableRecord");
        pair(o, 100, "AcDbLayerTableRecord");
        pair(o, 2, name);
        pair(o, 70, "0");
        pair(o, 62, std::to_string(colour));
        pair(o, 6, "Continuous");
    };
    layerEntry("0", 7);
    for (const auto& l : m_layers) layerEntry(l.name, l.colour);
    pair(o, 0, "ENDTAB");
    pair(o, 0, "ENDSEC");

    pair(o, 0, "SECTION");
    pair(o, 2, "ENTITIES");
    o += m_entities;
    pair(o, 0, "ENDSEC");
    pair(o, 0, "EOF");
    return o;
}

}  // namespace kovela
