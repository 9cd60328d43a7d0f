#include "dxf/flattener.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/engine_stop.h"
#include "dxf/text_format.h"

namespace kovela::dxf {

namespace {

constexpr double kLineSpacing = 1.667;  // MTEXT default line pitch, in text heights
constexpr double kDescender = 0.3;      // descenders below the baseline, in text heights

// False as soon as one value is infinite or NaN. Handlers use it to drop a shape before its
// coordinates reach the output.
bool finiteAll(std::initializer_list<double> v) {
    return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// The end is cut first, so a string of blanks is already empty when the scan from the front
// begins.
void trimInPlace(std::string& s) {
    auto ws = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    std::size_t e = s.size();
    while (e > 0 && ws(s[e - 1])) --e;
    s.resize(e);
    std::size_t b = 0;
    while (b < s.size() && ws(s[b])) ++b;
    if (b) s.erase(0, b);
}

// The lines are views into s, which must stay alive and unchanged while they are used. There is at
// least one line: an empty string gives one empty line, and "a\n" gives "a" and an empty one.
void splitLines(std::string_view s, std::vector<std::string_view>& lines) {
    lines.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = s.find('\n', start);
        lines.push_back(s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

// Bounds of a circular arc from angle s to t (counter-clockwise): its end
// points and every axis direction it sweeps over.
void addArcBounds(double cx, double cy, double r, double s, double t, Bounds& b) {
    b.add(cx + r * std::cos(s), cy + r * std::sin(s));
    b.add(cx + r * std::cos(t), cy + r * std::sin(t));
    // fmod keeps the sign of its first argument: from 350 to 10 degrees it gives -340, and a full
    // turn added makes 20. Equal angles give 0 and so count as a full circle.
    double sweep = std::fmod(t - s, 2 * kPi);
    if (sweep <= 0) sweep += 2 * kPi;
    // From 45 to 135 degrees, the axis at 90 lies 45 into a sweep of 90, so the top of the circle
    // is added. The end points alone would leave the bounds too low.
    for (int k = 0; k < 4; ++k) {
        const double axis = k * kPi / 2;
        double d = std::fmod(axis - s, 2 * kPi);
        if (d < 0) d += 2 * kPi;
        if (d <= sweep) b.add(cx + r * std::cos(axis), cy + r * std::sin(axis));
    }
}

// Sampled points of a curved outline in world coordinates: they widen the
// bounds, and the preview draws them as one polyline (from two points on).
void addOutline(const std::vector<Point>& local, SheetOut& out, const Affine& m) {
    std::vector<double> coords;
    if (out.preview) coords.reserve(local.size() * 2);
    for (const Point& p : local) {
        const Point w = m.apply(p.x, p.y);
        out.bounds.add(w.x, w.y);
        if (out.preview) {
            coords.push_back(w.x);
            coords.push_back(w.y);
        }
    }
    if (out.preview && coords.size() >= 4) out.preview->push_back({"lwpolyline", std::move(coords), {}});
}

// Where a text's lines stand in its own frame: x along the baseline, y up,
// the anchor (ax, ay) the origin. The height is the capitals' height;
// descenders reach kDescender below the baseline, and "bottom" and "middle"
// alignments count them in.
struct TextFrame {
    double ax = 0, ay = 0, rot = 0;
    double w = 0;          // the widest line
    double blockH = 0;     // the lines' height, first capitals to last baseline
    int col = 0;           // 0 left, 1 centre, 2 right
    double top = 0;        // top of the first line
    double span = 0;       // FIT/ALIGNED: the length the line is stretched over
    bool aligned = false;  // ALIGNED: the height scales with the stretch
};

TextFrame startFrame(const RawEntity& e, double h, const std::vector<double>& widths, double widest) {
    TextFrame f;
    f.ax = e.x;
    f.ay = e.y;
    f.rot = std::isfinite(e.rotation) ? e.rotation : 0;
    f.w = widest;
    f.blockH = h + (static_cast<double>(widths.size()) - 1) * h * kLineSpacing;
    return f;
}

// MTEXT (and a leader's label): its direction, wrapping inside the reference
// width, and one of nine attachment points.
TextFrame mtextFrame(const RawEntity& e, double h, const std::vector<double>& widths, double widest) {
    TextFrame f = startFrame(e, h, widths, widest);
    if (e.hasDirection && (e.x2 != 0 || e.y2 != 0)) f.rot = std::atan2(e.y2, e.x2);
    if (e.refWidth > 0 && std::isfinite(e.refWidth) && f.w > e.refWidth) {
        // Lines wrap inside the reference width.
        double extra = 0;
        for (double lw : widths) extra += std::max(0.0, std::ceil(lw / e.refWidth) - 1);
        f.blockH += extra * h * kLineSpacing;
        f.w = e.refWidth;
    }
    const int a = (e.attach >= 1 && e.attach <= 9) ? e.attach - 1 : 0;
    f.col = a % 3;
    const int row = a / 3;  // 0 top, 1 middle, 2 bottom
    const double inkH = f.blockH + kDescender * h;  // first capitals' top to last descenders
    f.top = row == 0 ? 0 : row == 1 ? inkH / 2 : inkH;
    return f;
}

// TEXT, ATTRIB and ATTDEF: fitted or aligned between two points, or placed
// by the second point with a horizontal and vertical alignment.
TextFrame singleTextFrame(const RawEntity& e, double h, std::vector<double>& widths, double widest) {
    TextFrame f = startFrame(e, h, widths, widest);
    const bool fitted = (e.hAlign == 3 || e.hAlign == 5) && e.has11;
    if (fitted) {
        const double dx = e.x2 - e.x, dy = e.y2 - e.y;
        if (dx != 0 || dy != 0) {
            f.rot = std::atan2(dy, dx);
            f.span = std::hypot(dx, dy);
            f.aligned = e.hAlign == 3;
            f.w = f.span;
            widths.assign(widths.size(), f.w);
        }
    } else if ((e.hAlign != 0 || e.vAlign != 0) && e.has11) {
        f.ax = e.x2;
        f.ay = e.y2;
    }
    if (!fitted) f.col = (e.hAlign == 1 || e.hAlign == 4) ? 1 : e.hAlign == 2 ? 2 : 0;
    double baseline = 0;
    if (e.hAlign == 4 && e.vAlign == 0) baseline = -(h - kDescender * h) / 2;  // MIDDLE: descenders to capitals
    else if (e.vAlign == 1) baseline = kDescender * h;                          // BOTTOM: the descenders' line
    else if (e.vAlign == 2) baseline = -h / 2;                                  // MIDDLE: of the capitals
    else if (e.vAlign == 3) baseline = -h;                                      // TOP: of the capitals
    f.top = baseline + h;
    return f;
}

}  // namespace

Flattener::Flattener(const BlockTable& blocks, TextDecoder& decoder, const ReadOptions& options,
                     std::vector<std::string>& warnings, FlattenLimits limits)
    : m_blocks(blocks), m_decoder(decoder), m_options(options), m_warnings(warnings), m_limits(limits) {}

void Flattener::emit(const RawEntity& e, const EntityStore& store, SheetOut& out) {
    entity(e, store, out, Affine{}, Ctx{});
}

FlattenLimits FlattenLimits::forFileSize(std::size_t bytes) {
    // Plain drawings write about one primitive per 150 bytes; fifty per byte
    // leaves block-heavy ones several thousand times that.
    constexpr long long kPerByte = 50, kFloor = 250'000;
    FlattenLimits limits;
    const long long scaled = static_cast<long long>(std::min<std::size_t>(bytes, 1u << 30)) * kPerByte;
    limits.maxPrimitives = std::clamp(scaled, kFloor, limits.maxPrimitives);
    return limits;
}

void Flattener::warnBudget() {
    warnOnce("图形展开后的图元超过 " + std::to_string(m_limits.maxPrimitives) + " 个，其余部分已省略");
}

bool Flattener::exhausted() {
    if (m_stopped) return true;
    if (m_spent < m_limits.maxPrimitives) return false;
    warnBudget();
    return true;
}

bool Flattener::spend(long long amount) {
    if (exhausted()) return false;
    m_spent += amount;
    // An atomic load per primitive would cost more than the primitive.
    constexpr unsigned kStopCheckEvery = 4096;
    if (++m_sinceStopCheck >= kStopCheckEvery) {
        m_sinceStopCheck = 0;
        m_stopped = shouldStop(m_options.cancel);
    }
    return true;
}

// Messages are compared as whole strings, so a message that contains a block name appears once for
// each name.
void Flattener::warnOnce(const std::string& message) {
    if (m_warned.insert(message).second) m_warnings.push_back(message);
}

std::string Flattener::decodeName(std::string_view raw) { return m_decoder.decode(raw); }

bool Flattener::onHiddenLayer(const RawEntity& e, int depth) const {
    if (m_hiddenLayers.empty() || e.layer.empty()) return false;
    // Inside a block, layer 0 stands for the reference's own layer.
    if (depth > 0 && e.layer == "0") return false;
    auto same = [&](const std::string& name) {
        return name.size() == e.layer.size() && std::equal(name.begin(), name.end(), e.layer.begin(), [](char a, char b) {
                   return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
               });
    };
    return std::any_of(m_hiddenLayers.begin(), m_hiddenLayers.end(), same);
}

void Flattener::entity(const RawEntity& e, const EntityStore& store, SheetOut& out, const Affine& m, const Ctx& ctx) {
    if (onHiddenLayer(e, ctx.depth)) return;
    switch (e.kind) {
        case EntityKind::Line:
            line(e.x, e.y, e.x2, e.y2, out, m);
            break;
        case EntityKind::LwPolyline:
        case EntityKind::Polyline:
            polyline(e, store, out, e.mirrored ? m.after(Affine::mirrorX()) : m);
            break;
        case EntityKind::Circle:
        case EntityKind::Arc:
            circleOrArc(e, out, e.mirrored ? m.after(Affine::mirrorX()) : m);
            break;
        case EntityKind::Ellipse:
            m_points.clear();
            sampleEllipse(e, m_points);
            curve(m_points, out, m);
            break;
        case EntityKind::Spline:
            m_points.clear();
            sampleSpline(e, store, m_points);
            curve(m_points, out, m);
            break;
        case EntityKind::Text:
        case EntityKind::MText:
        case EntityKind::MLeader: {
            TextMeta meta;
            meta.source = ctx.dimension ? TextSource::Dimension
                                        : (e.kind == EntityKind::Text ? TextSource::Text : TextSource::MText);
            text(e, out, m, meta, ctx.depth > 0);
            break;
        }
        case EntityKind::AttDef: {
            // Outside a block reference an attribute definition shows its tag's
            // default; inside one, the reference's ATTRIBs carry the values.
            TextMeta meta;
            meta.source = TextSource::AttDef;
            meta.tag = m_decoder.decode(e.tag);
            meta.prompt = m_decoder.decode(e.prompt);
            text(e, out, m, meta);
            break;
        }
        case EntityKind::Attrib: {
            // A stray ATTRIB (no INSERT before it) still carries a value.
            TextMeta meta;
            meta.source = TextSource::Attrib;
            meta.tag = m_decoder.decode(e.tag);
            text(e, out, m, meta);
            break;
        }
        case EntityKind::Insert:
            insert(e, store, out, m, ctx);
            break;
        case EntityKind::Dimension:
            dimension(e, out, m, ctx);
            break;
        case EntityKind::Other:
            break;
    }
}

// Both sides are limited before they are multiplied, so the product stays within 2 to the power of
// 40 and cannot overflow. A count of 0 or less is taken as 1.
long long Flattener::copies(const RawEntity& e) const {
    const long long cols = std::clamp(e.cols, 1, 1 << 20), rows = std::clamp(e.rows, 1, 1 << 20);
    return std::min(cols * rows, m_limits.maxArrayCopies);
}

// Estimates what one copy of a block expands to and keeps the result in expandedCost, where a
// negative value means not yet known. Each entity counts 1 plus its vertices and attributes. Two
// lines and a 3 by 2 array of a block that costs 5 give 1 + 1 + 1 + 6 * 5 = 33.
double Flattener::cost(const BlockDef& block, int depth) {
    if (block.expandedCost >= 0) return block.expandedCost;
    if (block.costing || depth > m_limits.maxDepth) return 0;  // cycles and deep chains are cut when expanded
    // Set while the block's entities are walked and cleared afterwards, so a nested call that
    // comes back to the same block returns 0 and ends the recursion.
    block.costing = true;
    // A double is used because nested arrays multiply: seven levels of 1000 copies make 1e21, more
    // than a long long can hold.
    double total = 0;
    for (const RawEntity& e : block.store.entities) {
        total += 1 + e.vertices.count;
        if (e.kind == EntityKind::Insert || e.kind == EntityKind::Dimension) {
            if (const BlockDef* child = e.name.empty() ? nullptr : m_blocks.find(e.name)) {
                const double n = e.kind == EntityKind::Insert ? static_cast<double>(copies(e)) : 1.0;
                total += n * cost(*child, depth + 1);
            }
            total += e.attribs.count;
        }
        if (total > 1e15) break;  // far past any budget; stop counting
    }
    block.costing = false;
    block.expandedCost = total;
    return total;
}

void Flattener::insert(const RawEntity& e, const EntityStore& store, SheetOut& out, const Affine& m, const Ctx& ctx) {
    if (!spend()) return;
    const BlockDef* block = m_blocks.find(e.name);
    const int insertId = m_nextInsertId++;
    std::string blockName;  // decoded only when something needs it
    auto name = [&]() -> const std::string& {
        if (blockName.empty()) blockName = decodeName(e.name);
        return blockName;
    };
    const Affine parent = e.mirrored ? m.after(Affine::mirrorX()) : m;

    if (!block) {
        warnOnce("找不到块定义：" + name());
    } else if (ctx.depth >= m_limits.maxDepth) {
        warnOnce("块引用嵌套超过 " + std::to_string(m_limits.maxDepth) + " 层，已截断：" + name());
    } else if (std::find(m_active.begin(), m_active.end(), block) != m_active.end()) {
        warnOnce("块引用自身（循环引用），已跳过：" + name());
    } else {
        long long cols = std::clamp(e.cols, 1, 1 << 20), rows = std::clamp(e.rows, 1, 1 << 20);
        if (cols * rows > m_limits.maxArrayCopies) {
            warnOnce("块阵列 " + std::to_string(cols) + "×" + std::to_string(rows) + " 超过上限，只展开前 " +
                     std::to_string(m_limits.maxArrayCopies) + " 个：" + name());
            cols = std::min(cols, m_limits.maxArrayCopies);
            rows = std::max(1LL, m_limits.maxArrayCopies / cols);
        }
        // A reference that would blow the budget (e.g. blocks that each insert
        // the next one twice) is left out whole instead of being walked.
        const double need = static_cast<double>(cols * rows) * cost(*block, ctx.depth);
        if (need > static_cast<double>(m_limits.maxPrimitives - m_spent)) {
            warnBudget();
        } else {
            expand(e, *block, out, parent, ctx, cols, rows, insertId, name);
        }
    }

    // Attributes are already placed in the space the reference lives in.
    for (std::uint32_t i = 0; i < e.attribs.count; ++i) {
        const RawEntity& a = store.attribs[e.attribs.begin + i];
        if (onHiddenLayer(a, 0)) continue;
        TextMeta meta;
        meta.source = TextSource::Attrib;
        meta.tag = m_decoder.decode(a.tag);
        meta.blockName = name();
        meta.insertId = insertId;
        if (block) {
            for (std::uint32_t idx : block->attdefs) {
                const RawEntity& def = block->store.entities[idx];
                if (def.tag == a.tag) {
                    meta.prompt = m_decoder.decode(def.prompt);
                    break;
                }
            }
        }
        text(a, out, m, meta);
    }
}

template <typename NameFn>
void Flattener::expand(const RawEntity& e, const BlockDef& block, SheetOut& out, const Affine& parent, const Ctx& ctx,
                       long long cols, long long rows, int insertId, NameFn& name) {
    const double sx = std::isfinite(e.sx) && e.sx != 0 ? e.sx : 1;
    const double sy = std::isfinite(e.sy) && e.sy != 0 ? e.sy : 1;
    const Affine scaled = Affine::scale(sx, sy).after(Affine::translate(-block.baseX, -block.baseY));
    const Affine placed = parent.after(Affine::translate(e.x, e.y)).after(Affine::rotate(e.rotation));
    const Ctx inner{ctx.depth + 1, ctx.dimension};
    m_active.push_back(&block);
    for (long long r = 0; r < rows; ++r) {
        for (long long c = 0; c < cols; ++c) {
            const Affine local = placed.after(Affine::translate(static_cast<double>(c) * e.colSpacing,
                                                               static_cast<double>(r) * e.rowSpacing))
                                     .after(scaled);
            if (!local.finite() || (r + c > 0 && !spend())) continue;
            for (const RawEntity& child : block.store.entities) {
                if (exhausted()) break;
                if (child.kind == EntityKind::AttDef) {
                    if (!(child.flags & 2) || onHiddenLayer(child, inner.depth)) continue;  // only constant definitions show
                    TextMeta meta;
                    meta.source = TextSource::AttDef;
                    meta.tag = m_decoder.decode(child.tag);
                    meta.prompt = m_decoder.decode(child.prompt);
                    meta.blockName = name();
                    meta.insertId = insertId;
                    text(child, out, local, meta);
                    continue;
                }
                entity(child, block.store, out, local, inner);
            }
        }
    }
    m_active.pop_back();
}

void Flattener::dimension(const RawEntity& e, SheetOut& out, const Affine& m, const Ctx& ctx) {
    // Picture blocks may hold dimensions whose pictures hold dimensions: each
    // is a block reference like any INSERT and spends from the same budget.
    if (!spend()) return;
    const BlockDef* block = e.name.empty() ? nullptr : m_blocks.find(e.name);
    if (block && ctx.depth < m_limits.maxDepth &&
        std::find(m_active.begin(), m_active.end(), block) == m_active.end()) {
        if (cost(*block, ctx.depth) > static_cast<double>(m_limits.maxPrimitives - m_spent)) {
            warnBudget();
            return;
        }
        // The dimension's picture block is already in world placement.
        Ctx inner{ctx.depth + 1, true};
        m_active.push_back(block);
        for (const RawEntity& child : block->store.entities) {
            if (exhausted()) break;
            entity(child, block->store, out, m, inner);
        }
        m_active.pop_back();
        return;
    }
    // No picture block: show the measurement (or its override) at the text point.
    if (!e.has11) return;
    std::string value(e.text);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", e.measurement);
    if (value.empty()) value = buf;
    if (const auto pos = value.find("<>"); pos != std::string::npos) value.replace(pos, 2, buf);
    RawEntity t;
    t.kind = EntityKind::MText;
    t.x = e.x2;
    t.y = e.y2;
    t.size = 2.5;
    t.attach = 5;
    t.text = value;
    TextMeta meta;
    meta.source = TextSource::Dimension;
    text(t, out, m, meta);
}

// The bytes are decoded before codes are looked for, because in encodings such as GBK the second
// byte of a character can equal a backslash. The character lists below must cover whatever the two
// resolvers treat as special; text without any of those characters never reaches them.
std::string Flattener::resolvedText(const RawEntity& e, bool mtext) {
    m_decoded.clear();
    m_decoder.decode(e.text, m_decoded);
    // Most texts carry no codes at all: skip the resolving pass for them.
    const bool plain = m_decoded.find_first_of(mtext ? "\\{}%^" : "\\%^") == std::string::npos;
    std::string s = plain ? m_decoded : mtext ? resolveMText(m_decoded, m_decoder) : resolveText(m_decoded, m_decoder);
    trimInPlace(s);
    return s;
}

void Flattener::text(const RawEntity& e, SheetOut& out, const Affine& m0, const TextMeta& meta, bool inBlock) {
    if (!spend()) return;
    const bool mtext = e.kind == EntityKind::MText || e.kind == EntityKind::MLeader;  // leader labels are MTEXT
    std::string s;
    if (inBlock) {
        auto it = m_blockTexts.find(&e);
        if (it == m_blockTexts.end()) it = m_blockTexts.emplace(&e, resolvedText(e, mtext)).first;
        s = it->second;
    } else {
        s = resolvedText(e, mtext);
    }
    const bool attribute = meta.source == TextSource::Attrib || meta.source == TextSource::AttDef;
    if (s.empty() && !attribute) return;

    const Affine m = (e.mirrored && !mtext) ? m0.after(Affine::mirrorX()) : m0;
    const double size = (e.size > 0 && std::isfinite(e.size)) ? e.size : 2.5;
    const double h = mtext ? leadingMTextHeight(e.text, size) : size;

    std::vector<std::string_view>& lines = m_lines;
    std::vector<double>& widths = m_widths;
    splitLines(s, lines);
    widths.clear();
    const double wf = (!mtext && e.widthFactor > 0 && std::isfinite(e.widthFactor)) ? e.widthFactor : 1;
    double widest = 0;
    for (auto l : lines) {
        widths.push_back(estimateTextWidth(l, h, wf));
        widest = std::max(widest, widths.back());
    }
    const TextFrame frame = mtext ? mtextFrame(e, h, widths, widest) : singleTextFrame(e, h, widths, widest);
    const double ax = frame.ax, ay = frame.ay, rot = frame.rot, w = frame.w, blockH = frame.blockH, top = frame.top,
                 span = frame.span;
    const int col = frame.col;
    const bool aligned = frame.aligned;

    const double x0 = -w * col / 2;
    const double bottom = top - blockH;
    const double cs = rot == 0 ? 1.0 : std::cos(rot), sn = rot == 0 ? 0.0 : std::sin(rot);
    auto toWorld = [&](double u, double v) { return m.apply(ax + u * cs - v * sn, ay + u * sn + v * cs); };

    Bounds box;
    for (const auto& [u, v] : {std::pair{x0, bottom}, {x0 + w, bottom}, {x0 + w, top}, {x0, top}}) {
        const Point p = toWorld(u, v);
        box.add(p.x, p.y);
    }
    if (box.empty()) return;
    out.bounds.add(box.x1, box.y1);
    out.bounds.add(box.x2, box.y2);

    const Point dir = m.applyVector(cs, sn);
    const Point up = m.applyVector(-sn, cs);
    const double worldH = h * std::hypot(up.x, up.y);
    const double worldRot = std::atan2(dir.y, dir.x);

    if (out.preview) {
        // Each line by its alignment point on the baseline: the viewer aligns
        // the glyphs it draws by their own width, which no estimate here knows.
        const double along = std::hypot(dir.x, dir.y);
        const double squeeze = along / std::max(1e-300, std::hypot(up.x, up.y));
        const double alignAt = col / 2.0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            const double baseline = top - h - static_cast<double>(i) * h * kLineSpacing;
            const Point p = toWorld(0, baseline);
            out.preview->push_back({"text",
                                    {p.x, p.y, worldH, worldRot, alignAt, span * along, aligned ? 1.0 : 0.0, wf * squeeze},
                                    std::string(lines[i])});
        }
    }
    if (m_options.sheets) {
        TextItem item;
        item.text = std::move(s);
        item.box = box.box();
        const Point anchor = m.apply(ax, ay);
        item.x = anchor.x;
        item.y = anchor.y;
        item.height = worldH;
        item.rotation = worldRot;
        item.source = meta.source;
        item.tag = meta.tag;
        item.prompt = meta.prompt;
        item.blockName = meta.blockName;
        item.insertId = meta.insertId;
        out.sheet.texts.push_back(std::move(item));
    }
}

// The budget is charged before the coordinates are checked, so a dropped line still costs one
// unit.
void Flattener::line(double x1, double y1, double x2, double y2, SheetOut& out, const Affine& m) {
    if (!spend() || !finiteAll({x1, y1, x2, y2})) return;
    const Point p = m.apply(x1, y1), q = m.apply(x2, y2);
    out.bounds.add(p.x, p.y);
    out.bounds.add(q.x, q.y);
    if (m_options.sheets) out.sheet.segments.push_back({p.x, p.y, q.x, q.y});
    if (out.preview) out.preview->push_back({"line", {p.x, p.y, q.x, q.y}, {}});
}

void Flattener::polyline(const RawEntity& e, const EntityStore& store, SheetOut& out, const Affine& m) {
    const std::size_t n = e.vertices.count;
    if (n == 0 || !spend(static_cast<long long>(n))) return;  // long polylines cost by their vertices
    const Vertex* v = store.vertices.data() + e.vertices.begin;
    const bool closed = (e.flags & 1) && n > 2;
    if (m_options.sheets) {
        // Straight edges bound table cells; bulged (arc) edges do not.
        const std::size_t edges = closed ? n : n - 1;
        for (std::size_t i = 0; i < edges; ++i) {
            const Vertex& p = v[i];
            const Vertex& q = v[(i + 1) % n];
            if (p.bulge != 0 || !finiteAll({p.x, p.y, q.x, q.y})) continue;
            const Point a = m.apply(p.x, p.y), b = m.apply(q.x, q.y);
            out.sheet.segments.push_back({a.x, a.y, b.x, b.y});
        }
    }
    m_points.clear();
    samplePolyline(v, n, closed, m_points);
    addOutline(m_points, out, m);
}

void Flattener::circleOrArc(const RawEntity& e, SheetOut& out, const Affine& m) {
    if (!spend() || !finiteAll({e.x, e.y, e.size, e.start, e.end}) || e.size <= 0) return;
    const bool isArc = e.kind == EntityKind::Arc;
    const double a0 = isArc ? e.start * kPi / 180 : 0;
    const double a1 = isArc ? e.end * kPi / 180 : 2 * kPi;
    if (!m.conformal()) {
        // A stretched circle is an ellipse: draw it as a polyline.
        m_points.clear();
        sampleArc(e.x, e.y, e.size, a0, a1, m_points);
        curve(m_points, out, m);
        return;
    }
    const Point c = m.apply(e.x, e.y);
    // One scale factor is enough for the radius, because transforms that are not conformal have
    // already left through curve.
    const double r = e.size * m.scaleX();
    if (!isArc) {
        out.bounds.add(c.x - r, c.y - r);
        out.bounds.add(c.x + r, c.y + r);
        if (out.preview) out.preview->push_back({"circle", {c.x, c.y, r}, {}});
        return;
    }
    // The angle is mapped as a direction vector, which takes in rotation and mirroring together.
    auto angle = [&](double a) {
        const Point d = m.applyVector(std::cos(a), std::sin(a));
        return std::atan2(d.y, d.x);
    };
    // A mirror turns the arc's direction around: swap its ends.
    double s = angle(a0), t = angle(a1);
    // A mirror that turns x into -x sends an arc from 0 to 90 degrees to 180 and 90. Swapped, it
    // runs counter-clockwise from 90 to 180, the order addArcBounds expects.
    if (m.det() < 0) std::swap(s, t);
    addArcBounds(c.x, c.y, r, s, t, out.bounds);
    if (out.preview) out.preview->push_back({"arc", {c.x, c.y, r, s, t}, {}});
}

void Flattener::curve(const std::vector<Point>& local, SheetOut& out, const Affine& m) {
    if (local.size() < 2 || !spend(static_cast<long long>(local.size() / 8 + 1))) return;
    addOutline(local, out, m);
}

}  // namespace kovela::dxf
