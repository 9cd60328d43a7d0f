#pragma once
// Entities as read from the file, before they are placed in the world: the
// numbers of their groups and views of their text bytes. Block definitions
// keep these; top-level entities are flattened as soon as they are read.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kovela::dxf {

enum class EntityKind : std::uint8_t {
    Line, LwPolyline, Polyline, Circle, Arc, Ellipse, Spline,
    Text, MText, MLeader, AttDef, Attrib, Insert, Dimension, Other
};

struct Vertex {
    double x = 0, y = 0;
    double bulge = 0;  // polylines: arc bulge to the next vertex; splines: weight
};

// Index range into one of EntityStore's pools.
struct Range {
    std::uint32_t begin = 0, count = 0;
};

struct RawEntity {
    EntityKind kind = EntityKind::Other;
    bool paperSpace = false;   // group 67
    bool mirrored = false;     // extrusion (0,0,-1): the object coordinate system is mirrored in x
    bool has11 = false;        // second point present
    bool hasDirection = false; // MTEXT x-axis direction present
    std::uint8_t hAlign = 0;   // TEXT/ATTRIB/ATTDEF horizontal justification (72)
    std::uint8_t vAlign = 0;   // vertical justification (73, 74 for attributes)
    std::uint8_t attach = 1;   // MTEXT attachment point (71), 1..9
    int flags = 0;             // group 70
    int degree = 3;            // SPLINE
    int cols = 1, rows = 1;    // INSERT arrays
    double x = 0, y = 0;       // group 10/20
    double x2 = 0, y2 = 0;     // group 11/21
    double size = 0;           // radius, text height, ellipse axis ratio (group 40)
    double start = 0, end = 0; // arc angles (degrees) / ellipse parameters (radians)
    double rotation = 0;       // radians
    double sx = 1, sy = 1;     // INSERT scale
    double widthFactor = 1;    // TEXT group 41
    double refWidth = 0;       // MTEXT group 41
    double colSpacing = 0, rowSpacing = 0;
    double measurement = 0;    // DIMENSION group 42
    std::string_view text;     // value / contents (raw bytes)
    std::string_view tag;      // attribute tag
    std::string_view prompt;   // ATTDEF prompt
    std::string_view name;     // INSERT / DIMENSION block name
    std::string_view layer;    // group 8
    Range vertices;            // polyline vertices, spline control points
    Range fitPoints;           // spline fit points (in vertices)
    Range knots;               // spline knots (in numbers)
    Range attribs;             // INSERT attributes (in attribs)
};

// Pools that entities index into. Each block definition owns one; top-level
// entities share a scratch store that is cleared after each entity.
struct EntityStore {
    std::vector<RawEntity> entities;
    std::vector<RawEntity> attribs;
    std::vector<Vertex> vertices;
    std::vector<double> numbers;
    void clear() {
        entities.clear();
        attribs.clear();
        vertices.clear();
        numbers.clear();
    }
};

}  // namespace kovela::dxf
