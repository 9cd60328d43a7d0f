/*
 * Turns the worker's text lines into words placed on the page. For each line, rulesAcross picks
 * the upright rules that cross it, splitAtRules cuts the line there, and workerWords maps each
 * piece back to points. Lines and rules are compared in image pixels.
 */
#include "pdf/page_ocr.h"

#include <algorithm>
#include <cmath>

#include "pdf/cell_lines.h"
#include "pdf/table_ocr.h"
#include "common/plain_text.h"

namespace kovela::pdf {

namespace {

// The x (image pixels) of the upright rules that cross `line` (image
// pixels) over most of its height.
std::vector<double> rulesAcross(const Box& line, const std::vector<Segment>& rules, const GrayImage& img) {
    std::vector<double> xs;
    for (const Segment& s : rules) {
        const double x1 = (s.x1 - img.originX) * img.scale, x2 = (s.x2 - img.originX) * img.scale;
        // Tolerances follow the line's height: at 40 pixels a rule may lean 4 and must cover 24 of
        // them.
        if (std::abs(x1 - x2) > 0.1 * line.height()) continue;
        const double y1 = (std::min(s.y1, s.y2) - img.originY) * img.scale;
        const double y2 = (std::max(s.y1, s.y2) - img.originY) * img.scale;
        const double across = std::min(y2, line.y2) - std::max(y1, line.y1);
        if (across >= 0.6 * line.height()) xs.push_back((x1 + x2) / 2);
    }
    return xs;
}

}  // namespace

std::vector<Word> workerWords(const GrayImage& img, const std::vector<Segment>& rules, OcrWorkers& workers,
                              const std::atomic<bool>* cancel) {
    std::vector<Word> out;
    if (img.empty()) return out;
    // Capped at 1, so the side length passed for detection never exceeds the image's own, except
    // for the floor of 64 on tiny images.
    const double shrink = std::min(1.0, kDetectScale / img.scale);
    const int maxSide = std::max(64, static_cast<int>(std::lround(std::max(img.width, img.height) * shrink)));
    for (const WorkerLine& line : workers.read(img, maxSide, cancel))
        for (const WorkerLine& part : splitAtRules(line, rulesAcross(line.px, rules, img))) {
            Word w;
            w.text = trimSpaces(part.text);
            // A cut can leave a piece with nothing but spaces.
            if (w.text.empty()) continue;
            w.box = Box{img.originX + part.px.x1 / img.scale, img.originY + part.px.y1 / img.scale,
                        img.originX + part.px.x2 / img.scale, img.originY + part.px.y2 / img.scale};
            out.push_back(std::move(w));
        }
    return out;
}

}  // namespace kovela::pdf
