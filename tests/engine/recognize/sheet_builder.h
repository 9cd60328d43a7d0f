#pragma once
// Builds text-model sheets for recogniser tests: texts with boxes, attribute
// blocks, and tables drawn as line segments.

#include <string>
#include <vector>

#include "common/text_model.h"

namespace kovela::testsupport {

// Code points of a UTF-8 text: the width estimate of a text box.
inline std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

class SheetBuilder {
public:
    explicit SheetBuilder(std::string layout = "Model") { m_sheet.layout = std::move(layout); }

    SheetBuilder& extents(double x1, double y1, double x2, double y2) {
        m_sheet.extents = Box{x1, y1, x2, y2};
        return *this;
    }
    // A text whose lower-left corner is (x, y).
    SheetBuilder& text(double x, double y, const std::string& s, double h = 3.5) {
        m_sheet.texts.push_back(item(x, y, s, h));
        return *this;
    }
    // A text centred in the box.
    SheetBuilder& textIn(const Box& cell, const std::string& s, double h = 3.5) {
        double w = h * 0.8 * static_cast<double>(codePoints(s));
        return text(cell.cx() - w / 2, cell.cy() - h / 2, s, h);
    }
    SheetBuilder& attrib(int insertId, const std::string& block, const std::string& tag, const std::string& value,
                         double x, double y, const std::string& prompt = {}, double h = 3.5) {
        TextItem t = item(x, y, value, h);
        t.source = TextSource::Attrib;
        t.tag = tag;
        t.prompt = prompt;
        t.blockName = block;
        t.insertId = insertId;
        m_sheet.texts.push_back(t);
        return *this;
    }
    SheetBuilder& line(double x1, double y1, double x2, double y2) {
        m_sheet.segments.push_back({x1, y1, x2, y2});
        return *this;
    }
    SheetBuilder& rect(const Box& b) {
        return line(b.x1, b.y1, b.x2, b.y1).line(b.x2, b.y1, b.x2, b.y2).line(b.x2, b.y2, b.x1, b.y2).line(b.x1, b.y2, b.x1, b.y1);
    }

    Sheet build() const { return m_sheet; }
    Sheet& sheet() { return m_sheet; }

private:
    static TextItem item(double x, double y, const std::string& s, double h) {
        TextItem t;
        t.text = s;
        t.x = x;
        t.y = y;
        t.height = h;
        t.box = Box{x, y, x + h * 0.8 * static_cast<double>(codePoints(s)), y + h};
        return t;
    }
    Sheet m_sheet;
};

// A ruled table: column edges xs (left to right) and row edges ys (bottom to
// top); cell(c, r) counts columns from the left and rows from the bottom.
struct Table {
    std::vector<double> xs, ys;
    Box cell(std::size_t c, std::size_t r) const { return Box{xs[c], ys[r], xs[c + 1], ys[r + 1]}; }
    // Draws all lines, leaving out the row lines inside `merged` (a cell spanning rows).
    void draw(SheetBuilder& b, const std::vector<Box>& merged = {}) const {
        for (double x : xs) b.line(x, ys.front(), x, ys.back());
        for (double y : ys) {
            // Split each row line where a merged cell interrupts it.
            double start = xs.front();
            for (const auto& m : merged)
                if (y > m.y1 + 1e-9 && y < m.y2 - 1e-9) {
                    if (m.x1 > start) b.line(start, y, m.x1, y);
                    start = m.x2;
                }
            if (xs.back() > start) b.line(start, y, xs.back(), y);
        }
    }
};

}  // namespace kovela::testsupport
