/*
 * Turns the stream of DXF groups into one RawEntity at a time. readEntity resets the entity, maps
 * its type name to a kind and lets readGroups take the groups: those common to all kinds first,
 * the rest by a function per kind. A POLYLINE or INSERT then goes on through the VERTEX or ATTRIB
 * entities that follow it. Data of variable length goes into pools in the EntityStore shared by
 * all entities, which hold just a start and a count, so entities must be read one after another
 * and the pools must keep their order. A reader that meets a group 0 it does not own puts it back,
 * so the next one starts on an entity's type.
 */
#include "dxf/entity_parser.h"

#include <cmath>
#include <limits>

namespace kovela::dxf {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Saturates instead of casting: 4294967296 gives 4294967295, where a cast would give 0 and point
// at the pool's first item.
std::uint32_t poolIndex(std::size_t n) {
    // Pools index with 32 bits; a file cannot hold that many vertices in practice,
    // but a hostile one must not wrap the index.
    return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                          : static_cast<std::uint32_t>(n);
}

// Out-of-range codes become 0 instead of being cut to their low byte: 259 gives 0, not 3. The
// flattener reads 0 as left, baseline or, for MTEXT, top left.
std::uint8_t small(const Token& t) {
    const std::int64_t v = t.asInt();
    return (v < 0 || v > 255) ? 0 : static_cast<std::uint8_t>(v);
}

// Kinds for which a negative group 230 (z of the extrusion direction) sets `mirrored`; the others
// ignore it. The flattener turns the flag into a mirror in x for polylines, circles, arcs,
// single-line texts and block references, while an ellipse goes to its sampler with the flag still
// in the entity.
bool ocsKind(EntityKind k) {
    switch (k) {
        case EntityKind::Circle: case EntityKind::Arc: case EntityKind::LwPolyline: case EntityKind::Polyline:
        case EntityKind::Text: case EntityKind::AttDef: case EntityKind::Attrib: case EntityKind::Insert:
        case EntityKind::Ellipse:
            return true;
        default:
            return false;
    }
}

// Groups shared by the text entities (TEXT, ATTRIB, ATTDEF).
void textGroup(const Token& t, RawEntity& e) {
    switch (t.code) {
        case 1: e.text = t.value; break;
        case 2: if (e.kind != EntityKind::Text) e.tag = t.value; break;
        case 3: if (e.kind == EntityKind::AttDef) e.prompt = t.value; break;
        case 10: e.x = t.asDouble(); break;
        case 20: e.y = t.asDouble(); break;
        // has11 tells a second point that was given from one left at its default: without it the
        // flattener keeps the first point, whatever the alignment says.
        case 11: e.x2 = t.asDouble(); e.has11 = true; break;
        case 21: e.y2 = t.asDouble(); break;
        case 40: e.size = t.asDouble(); break;
        case 41: e.widthFactor = t.asDouble(); break;
        case 50: e.rotation = t.asDouble() * kDegToRad; break;
        case 70: if (e.kind != EntityKind::Text) e.flags = t.asInt32(); break;
        case 72: e.hAlign = small(t); break;
        // The vertical alignment is group 73 in a TEXT but 74 in ATTRIB and ATTDEF, where 73 means
        // a field length. Reading both for every kind would let one overwrite the other.
        case 73: if (e.kind == EntityKind::Text) e.vAlign = small(t); break;
        case 74: if (e.kind != EntityKind::Text) e.vAlign = small(t); break;
        default: break;
    }
}

}  // namespace

// The first letter picks the few names worth comparing. Matches are exact and case-sensitive; any
// other name gives Other, whose groups readEntity still consumes so that the stream reaches the
// next entity.
EntityKind entityKind(std::string_view type) {
    // type[0] below needs at least one character.
    if (type.empty()) return EntityKind::Other;
    switch (type[0]) {
        case 'L':
            if (type == "LINE") return EntityKind::Line;
            if (type == "LWPOLYLINE") return EntityKind::LwPolyline;
            break;
        case 'P':
            if (type == "POLYLINE") return EntityKind::Polyline;
            break;
        case 'C':
            if (type == "CIRCLE") return EntityKind::Circle;
            break;
        case 'A':
            if (type == "ARC") return EntityKind::Arc;
            // An arc length dimension is drawn by its block (*D…) as any dimension.
            if (type == "ARC_DIMENSION") return EntityKind::Dimension;
            // A table is drawn by its anonymous block (*T…), placed like a block reference.
            if (type == "ACAD_TABLE") return EntityKind::Insert;
            if (type == "ATTDEF") return EntityKind::AttDef;
            if (type == "ATTRIB") return EntityKind::Attrib;
            break;
        case 'E':
            if (type == "ELLIPSE") return EntityKind::Ellipse;
            break;
        case 'S':
            if (type == "SPLINE") return EntityKind::Spline;
            break;
        case 'T':
            if (type == "TEXT") return EntityKind::Text;
            break;
        case 'M':
            if (type == "MTEXT") return EntityKind::MText;
            if (type == "MULTILEADER" || type == "MLEADER") return EntityKind::MLeader;
            break;
        case 'I':
            if (type == "INSERT") return EntityKind::Insert;
            break;
        case 'D':
            if (type == "DIMENSION") return EntityKind::Dimension;
            break;
        default:
            break;
    }
    return EntityKind::Other;
}

// Consumes nothing when the next group is already a group 0; otherwise drops groups until one
// turns up. It is put back because the caller needs its value, the type of the next entity.
bool skipToNextEntity(TokenStream& ts) {
    Token t;
    while (ts.next(t)) {
        if (t.code == 0) {
            ts.putBack(t);
            return true;
        }
    }
    return false;
}

namespace {

// Appends to a pool an item of the entity's range there.
template <typename Item>
void appendToRange(std::vector<Item>& pool, Range& range, Item item) {
    pool.push_back(item);
    // Set by the first item only, after the push: in a pool that held 5 items it becomes 5. The
    // range is right only while the entity's items stand together, so nothing else may be pushed
    // to the same pool between them.
    if (range.count == 0) range.begin = poolIndex(pool.size() - 1);
    ++range.count;
}

void lineGroup(const Token& t, RawEntity& e) {
    switch (t.code) {
        case 10: e.x = t.asDouble(); break;
        case 20: e.y = t.asDouble(); break;
        case 11: e.x2 = t.asDouble(); break;
        case 21: e.y2 = t.asDouble(); break;
        default: break;
    }
}

void lwPolylineGroup(const Token& t, RawEntity& e, EntityStore& store) {
    switch (t.code) {
        case 70: e.flags = t.asInt32(); break;
        case 10:
            // Group 10 opens a vertex; the 20 and 42 after it fill in y and bulge. A vertex
            // without a 42 keeps bulge 0, a straight edge.
            appendToRange(store.vertices, e.vertices, Vertex{t.asDouble(), 0, 0});
            break;
        // The count check keeps a 20 that comes before any 10 from changing the last vertex of an
        // earlier entity, or from calling back() on an empty pool. The same holds for 42.
        case 20: if (e.vertices.count) store.vertices.back().y = t.asDouble(); break;
        case 42: if (e.vertices.count) store.vertices.back().bulge = t.asDouble(); break;
        default: break;
    }
}

void circleGroup(const Token& t, RawEntity& e) {
    switch (t.code) {
        case 10: e.x = t.asDouble(); break;
        case 20: e.y = t.asDouble(); break;
        case 40: e.size = t.asDouble(); break;
        // Kept in degrees, unlike the rotations of texts and block references; the flattener
        // converts them, and uses them for arcs only.
        case 50: e.start = t.asDouble(); break;
        case 51: e.end = t.asDouble(); break;
        default: break;
    }
}

void ellipseGroup(const Token& t, RawEntity& e) {
    switch (t.code) {
        case 10: e.x = t.asDouble(); break;
        case 20: e.y = t.asDouble(); break;
        case 11: e.x2 = t.asDouble(); break;
        case 21: e.y2 = t.asDouble(); break;
        case 40: e.size = t.asDouble(); break;
        // Start and end parameters, which the format gives in radians for an ellipse, so these
        // fields have another unit here than for an arc.
        case 41: e.start = t.asDouble(); break;
        case 42: e.end = t.asDouble(); break;
        default: break;
    }
}

// Knots (40), weights (41) for the control points read so far, control (10)
// and fit points (11).
void splineGroup(const Token& t, RawEntity& e, EntityStore& store, std::size_t& weightIndex) {
    switch (t.code) {
        case 70: e.flags = t.asInt32(); break;
        case 71: e.degree = t.asInt32(); break;
        case 40:
            appendToRange(store.numbers, e.knots, t.asDouble());
            break;
        case 41:
            if (weightIndex < e.vertices.count)
                store.vertices[e.vertices.begin + weightIndex].bulge = t.asDouble();
            ++weightIndex;
            break;
        case 10:
            // In a spline's points the bulge field holds the weight, so it starts at the neutral 1
            // instead of a polyline's 0.
            appendToRange(store.vertices, e.vertices, Vertex{t.asDouble(), 0, 1});
            break;
        // Control and fit points share one pool, so the point to complete is found through its own
        // range; back() could be a point of the other kind.
        case 20: if (e.vertices.count) store.vertices[e.vertices.begin + e.vertices.count - 1].y = t.asDouble(); break;
        case 11:
            appendToRange(store.vertices, e.fitPoints, Vertex{t.asDouble(), 0, 1});
            break;
        case 21: if (e.fitPoints.count) store.vertices[e.fitPoints.begin + e.fitPoints.count - 1].y = t.asDouble(); break;
        default: break;
    }
}

// MTEXT contents may come in several groups 3, then 1. The first chunk stays
// a view of the file; only a second one makes a joined copy in the arena.
struct MTextChunks {
    std::string_view first;
    // Points into the arena, a deque, whose elements stay in place when more are appended. A
    // vector would move them and leave this pointer and the views in e.text dangling.
    std::string* joined = nullptr;

    void add(std::string_view chunk, StringArena& arena) {
        // A null data pointer means no chunk yet; an empty chunk with a real pointer still counts
        // as the first.
        if (!joined && first.data() == nullptr) {
            first = chunk;
            return;
        }
        if (!joined) {
            arena.emplace_back(first);
            joined = &arena.back();
        }
        *joined += chunk;
    }
    // At the entity's end: the chunks before the last part (group 1).
    void finish(RawEntity& e, StringArena& arena) {
        // A single chunk has not been copied yet, but group 1 must still be joined to it. Chunks
        // "AB" and "CD" with a last part "EF" end as "ABCDEF"; with no group 3 at all, e.text
        // stays the view of group 1.
        if (!joined && first.data() != nullptr) {
            arena.emplace_back(first);
            joined = &arena.back();
        }
        if (joined) {
            *joined += e.text;
            e.text = *joined;
        }
    }
};

void mtextGroup(const Token& t, RawEntity& e, MTextChunks& chunks, StringArena& arena) {
    switch (t.code) {
        case 1: e.text = t.value; break;
        case 3: chunks.add(t.value, arena); break;
        case 10: e.x = t.asDouble(); break;
        case 20: e.y = t.asDouble(); break;
        // A direction vector wins over the rotation of group 50 in either order, unless it is (0,
        // 0): the flattener turns (0, 1) into 90 degrees.
        case 11: e.x2 = t.asDouble(); e.hasDirection = true; break;
        case 21: e.y2 = t.asDouble(); e.hasDirection = true; break;
        case 40: e.size = t.asDouble(); break;
        case 41: e.refWidth = t.asDouble(); break;
        // Degrees, as CAD programs write it (the format's reference says radians, wrongly).
        case 50: e.rotation = t.asDouble() * kDegToRad; break;
        // Attachment points run from 1 to 9 by rows from the top left: 5 gives column (5 - 1) % 3
        // = 1 and row (5 - 1) / 3 = 1, the middle centre.
        case 71: e.attach = small(t); break;
        default: break;
    }
}

// MULTILEADER: the first label and its place, once taken, stay.
struct LeaderTaken {
    bool label = false, point = false;
};

// Only the label: the first of each group inside CONTEXT_DATA (leader
// sections later reuse 304 as a marker and 10..43 for points).
void leaderGroup(const Token& t, RawEntity& e, LeaderTaken& taken) {
    switch (t.code) {
        case 304:
            if (!taken.label && !t.value.empty() && t.value.back() != '{' && t.value.back() != '}') {
                e.text = t.value;
                taken.label = true;
            }
            break;
        // A size of 0 counts as not yet set, so the first value other than 0 stays.
        case 41: if (e.size == 0) e.size = t.asDouble(); break;
        case 12: if (!taken.point) e.x = t.asDouble(); break;
        // The point is marked as taken at its y, not at its x; otherwise the 22 belonging to the
        // first 12 would be refused.
        case 22: if (!taken.point) { e.y = t.asDouble(); taken.point = true; } break;
        case 43: if (e.refWidth == 0) e.refWidth = t.asDouble(); break;
        default: break;
    }
}

void insertGroup(const Token& t, RawEntity& e) {
    switch (t.code) {
        case 2: e.name = t.value; break;
        case 10: e.x = t.asDouble(); break;
        case 20: e.y = t.asDouble(); break;
        // Scales and counts are stored as written. When expanding, the flattener replaces a scale
        // that is 0 or not finite by 1, and raises column and row counts below 1 to 1.
        case 41: e.sx = t.asDouble(); break;
        case 42: e.sy = t.asDouble(); break;
        case 50: e.rotation = t.asDouble() * kDegToRad; break;
        case 70: e.cols = t.asInt32(); break;
        case 71: e.rows = t.asInt32(); break;
        case 44: e.colSpacing = t.asDouble(); break;
        case 45: e.rowSpacing = t.asDouble(); break;
        default: break;
    }
}

void dimensionGroup(const Token& t, RawEntity& e) {
    switch (t.code) {
        case 1: e.text = t.value; break;
        // Names the block that holds the dimension's picture. Text, point and measurement serve
        // only when that block cannot be drawn: text "<> mm" with a measurement of 1234.56 then
        // shows "1235 mm".
        case 2: e.name = t.value; break;
        case 11: e.x2 = t.asDouble(); e.has11 = true; break;
        case 21: e.y2 = t.asDouble(); break;
        case 42: e.measurement = t.asDouble(); break;
        default: break;
    }
}

// The groups of one entity up to the next group 0.
bool readGroups(TokenStream& ts, RawEntity& e, EntityStore& store, StringArena& arena) {
    Token t;
    MTextChunks chunks;
    bool embedded = false;         // after group 101 an embedded object repeats codes we read
    std::size_t weightIndex = 0;
    LeaderTaken leader;
    while (ts.next(t)) {
        // Tested before the `embedded` check below; the other way round, an embedded object would
        // swallow the entities after it.
        if (t.code == 0) {
            ts.putBack(t);
            chunks.finish(e, arena);
            return true;
        }
        // Codes from 1000 on are extended data of applications, which can repeat names and points
        // that are not the entity's own.
        if (embedded || t.code >= 1000) continue;
        if (t.code == 101 || (t.code == 100 && t.value == "AcDbTable")) {
            // An embedded object, or a table's own data (which reuses group 2
            // for cell text): nothing further is needed to place the entity.
            embedded = true;
            continue;
        }
        if (t.code == 67) {
            e.paperSpace = t.asInt() == 1;
            continue;
        }
        if (t.code == 8) {
            e.layer = t.value;
            continue;
        }
        if (t.code == 230) {
            e.mirrored = ocsKind(e.kind) && t.asDouble() < 0;
            continue;
        }
        switch (e.kind) {
            case EntityKind::Line: lineGroup(t, e); break;
            case EntityKind::LwPolyline: lwPolylineGroup(t, e, store); break;
            case EntityKind::Polyline:
                // A POLYLINE's own 10 and 20 are a placeholder point, so only its flags are taken;
                // the outline comes from readVertices.
                if (t.code == 70) e.flags = t.asInt32();
                break;
            case EntityKind::Circle:
            case EntityKind::Arc: circleGroup(t, e); break;
            case EntityKind::Ellipse: ellipseGroup(t, e); break;
            case EntityKind::Spline: splineGroup(t, e, store, weightIndex); break;
            case EntityKind::Text:
            case EntityKind::AttDef:
            case EntityKind::Attrib: textGroup(t, e); break;
            case EntityKind::MText: mtextGroup(t, e, chunks, arena); break;
            case EntityKind::MLeader: leaderGroup(t, e, leader); break;
            case EntityKind::Insert: insertGroup(t, e); break;
            case EntityKind::Dimension: dimensionGroup(t, e); break;
            case EntityKind::Other: break;
        }
    }
    // The data ended without a group 0, so the entity may be incomplete and MTEXT chunks have not
    // been joined.
    return false;
}

// VERTEX entities of a POLYLINE, up to SEQEND (or whatever entity comes next).
bool readVertices(TokenStream& ts, RawEntity& poly, EntityStore& store) {
    Token t;
    poly.vertices.begin = poolIndex(store.vertices.size());
    while (ts.next(t)) {
        if (t.code != 0) continue;  // entities always start at a group 0
        if (t.value == "VERTEX") {
            double x = 0, y = 0, bulge = 0;
            int flags = 0;
            Token g;
            // True once a group 0 closes the vertex, false when the data runs out first. The
            // vertex read so far is stored in both cases.
            bool ended = true;
            while ((ended = ts.next(g))) {
                if (g.code == 0) {
                    ts.putBack(g);
                    break;
                }
                switch (g.code) {
                    case 10: x = g.asDouble(); break;
                    case 20: y = g.asDouble(); break;
                    case 42: bulge = g.asDouble(); break;
                    case 70: flags = g.asInt32(); break;
                    default: break;
                }
            }
            // Polyface face records and spline frame points are not outline vertices.
            const bool faceRecord = (flags & 128) && !(flags & 64);
            // Flags 128 alone mark a face record and are dropped; 192 (128 + 64) is a polyface
            // corner and is kept; 16 marks a spline frame point and is dropped.
            if (!faceRecord && !(flags & 16)) {
                store.vertices.push_back({x, y, bulge});
                ++poly.vertices.count;
            }
            if (!ended) return false;
            continue;
        }
        if (t.value == "SEQEND") {
            // SEQEND carries groups of its own, such as a layer, which must be passed over to
            // reach the next entity.
            return skipToNextEntity(ts);
        }
        ts.putBack(t);  // a POLYLINE without SEQEND: the next entity starts here
        return true;
    }
    return false;
}

// readEntity has put the first ATTRIB back, and readGroups stops at a group 0, so each pass starts
// on an entity's type and the value can be tested without the code.
bool readAttribs(TokenStream& ts, RawEntity& insert, EntityStore& store, StringArena& arena) {
    Token t;
    insert.attribs.begin = poolIndex(store.attribs.size());
    while (ts.next(t)) {
        if (t.value == "ATTRIB") {
            RawEntity a;
            a.kind = EntityKind::Attrib;
            const bool more = readGroups(ts, a, store, arena);
            store.attribs.push_back(a);
            ++insert.attribs.count;
            if (!more) return false;
            continue;
        }
        if (t.value == "SEQEND") return skipToNextEntity(ts);
        ts.putBack(t);
        return true;
    }
    return false;
}

}  // namespace

bool readEntity(TokenStream& ts, std::string_view type, RawEntity& e, EntityStore& store, StringArena& arena) {
    // Clears what a reused entity still holds; appendToRange relies on counts starting at 0.
    e = RawEntity{};
    e.kind = entityKind(type);
    if (!readGroups(ts, e, store, arena)) return false;
    if (e.kind == EntityKind::Polyline) return readVertices(ts, e, store);
    if (e.kind == EntityKind::Insert) {
        // Attributes follow the INSERT (flag 66); read them whenever they are there.
        Token t;
        if (!ts.next(t)) return false;
        // Only a look ahead: the token goes back whatever it is, since both readAttribs and the
        // next readEntity caller need to see it.
        ts.putBack(t);
        if (t.value == "ATTRIB") return readAttribs(ts, e, store, arena);
    }
    return true;
}

}  // namespace kovela::dxf
