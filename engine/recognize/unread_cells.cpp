#include "recognize/unread_cells.h"

#include <algorithm>
#include <regex>

#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// How far around the fields that were read the block's other cells may lie:
// a title block is a few times as wide as the part of it one label gave.
constexpr double kBlockWidths = 1.5;
constexpr double kBlockHeights = 1.0;
// A rule longer than this share of the sheet is the drawing frame's, not
// one of the block's.
constexpr double kFrameShare = 0.7;
constexpr int kRuleSteps = 3;

bool claimedByHit(const Box& t, const TitleBlock& title) {
    return std::any_of(title.hits.begin(), title.hits.end(), [&](const FieldHit& h) {
        return h.box.contains(t.cx(), t.cy()) || h.valueBox.contains(t.cx(), t.cy());
    });
}

bool claimedByRecord(const std::string& text, const Record& r) {
    for (const auto& [name, value] : r.fields)
        if (trim(value) == text) return true;
    for (const auto& row : r.bom)
        for (const auto& [name, value] : row.extra)
            if (trim(value) == text) return true;
    return false;
}

// The block around the fields that were read: the rules that cross them
// reach its other cells, however far a label the vocabulary knew sits from
// the rest.
Box blockAround(const Box& region, const Sheet& sheet) {
    const double dx = kBlockWidths * region.width(), dy = kBlockHeights * region.height();
    const double tol = 0.1 * region.height();
    // Rules of one row reach the next through the rules they meet: a few
    // steps cover a block of several rows.
    Box ruled = region;
    for (int step = 0; step < kRuleSteps; ++step) {
        const Box reach = ruled;
        for (const Segment& s : sheet.segments) {
            const Box b{std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2), std::max(s.y1, s.y2)};
            const bool ruleLike = b.width() <= tol || b.height() <= tol;
            if (!ruleLike || b.width() > kFrameShare * sheet.extents.width() ||
                b.height() > kFrameShare * sheet.extents.height())
                continue;
            if (b.x2 < reach.x1 - tol || b.x1 > reach.x2 + tol || b.y2 < reach.y1 - tol || b.y1 > reach.y2 + tol)
                continue;
            ruled = unite(ruled, b);
        }
    }
    return unite(ruled, Box{region.x1 - dx, region.y1 - dy, region.x2 + dx, region.y2 + dy});
}

bool holdsBox(const Box& outer, const Box& inner) {
    return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

std::string joinedFieldNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : "、") + n;
    return out;
}

}  // namespace

bool looksLikeDrawingNumber(const std::string& raw) {
    const std::string text = trim(foldWidth(raw));
    if (text.size() < 5 || text.size() > 24) return false;
    static const std::regex shape(R"(^[A-Za-z0-9]+([-._][A-Za-z0-9]+)*$)");
    static const std::regex decimal(R"(^\d+[.,]\d+$)");
    static const std::regex date(R"(^(\d{1,2}[.-]\d{1,2}[.-]\d{2,4}|\d{4}[.-]\d{1,2}[.-]\d{1,2})$)");
    if (!std::regex_match(text, shape) || std::regex_match(text, decimal) || std::regex_match(text, date))
        return false;
    const auto digits = std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto letters = std::count_if(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    const bool separated = text.find_first_of("-._") != std::string::npos;
    // "V1.2.3" is a revision, "Sheet_1" a sheet name: a number has digits in
    // more than one place, or one long run beside letters ("ID00000001").
    return digits >= 3 && (separated || (letters > 0 && digits >= 5) || digits >= 6);
}

std::vector<std::string> unreadCellWarnings(const TitleBlock& title, const Sheet& sheet, const CellGrid& grid,
                                            const Record& r) {
    const std::string* number = r.field("图号");
    if (!title.region || (number && !trim(*number).empty())) return {};
    const Box around = blockAround(*title.region, sheet);
    std::string unread;
    for (const TextItem& t : sheet.texts) {
        const std::string text = trim(t.text);
        const Box b = boxOf(t);
        if (!around.contains(b.cx(), b.cy()) || !looksLikeDrawingNumber(text)) continue;
        const auto cell = grid.cellAt(b.cx(), b.cy());
        // A cell of the block, not the drawing area inside the frame.
        if (!cell || !holdsBox(around, *cell)) continue;
        if (claimedByHit(b, title) || claimedByRecord(text, r)) continue;
        unread = text;
        break;
    }
    if (unread.empty()) return {};
    std::vector<std::string> out{"图号未读出：标题栏中有「" + unread + "」"};
    std::vector<std::string> empty;
    for (const auto& f : standardFields()) {
        const std::string* v = r.field(f);
        if (f != "图号" && (!v || trim(*v).empty())) empty.push_back(f);
    }
    if (!empty.empty()) out.push_back("标题栏未读全，为空：" + joinedFieldNames(empty));
    return out;
}

std::string noFieldsReadWarning() {
    return "标题栏字段均未读出：" + joinedFieldNames(standardFields());
}

}  // namespace kovela::recognize
