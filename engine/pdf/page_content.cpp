/*
 * Builds a Sheet of joined phrases and rule segments from one poppler page. readPage judges the
 * text layer first, then either takes the rules from the page's strokes and returns early, or
 * renders the page, finds rules in the pixels and weighs the leftover ink to decide on OCR. The
 * order matters: word boxes feed the search for rules, and the rules feed the joining of words
 * into phrases, so new OCR words cause the rules to be found again before anything is joined.
 * Boxes and rules are in page coordinates, which lets them be applied to images of different
 * scales.
 */
#include "pdf/page_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "pdf/page_ocr.h"
#include "pdf/page_rules.h"
#include "pdf/pdf_document.h"
#include "labels/page_placeholders.h"
#include "pdf/mixed_layer.h"
#include "pdf/text_quality.h"

namespace kovela::pdf {

namespace {

// Rules are found at twice the page's point size, less for very large sheets
// so that the image stays within about 40 million pixels.
double ruleScale(const PageSize& size) {
    // A 5000 x 4000 point sheet has area 20e6, so the scale is sqrt(2), about 1.41; an A4 page
    // would get about 8.9 and is capped at 2. The lower bound of 1 on the area prevents division
    // by zero.
    double area = std::max(1.0, size.width * size.height);
    return std::clamp(std::sqrt(40e6 / area), 0.5, 2.0);
}

std::vector<Box> textBoxesOf(const std::vector<Word>& words);

// Share of the page's pixels that are ink outside the rules and the words.
double unexplainedInk(const GrayImage& img, const std::vector<Segment>& rules, const std::vector<Word>& words) {
    // Works on a copy because the caller searches the same image for rules again after OCR.
    GrayImage rest = img;
    eraseRules(rest, rules);
    for (const auto& b : textBoxesOf(words)) {
        // Page coordinates become pixels by subtracting the origin and scaling, rounded outwards
        // and clamped to the image. With origin 0 and scale 2, 10.3 to 20.2 covers columns 20 to
        // 41.
        int x1 = std::max(0, static_cast<int>(std::floor((b.x1 - rest.originX) * rest.scale)));
        int x2 = std::min(rest.width - 1, static_cast<int>(std::ceil((b.x2 - rest.originX) * rest.scale)));
        int y1 = std::max(0, static_cast<int>(std::floor((b.y1 - rest.originY) * rest.scale)));
        int y2 = std::min(rest.height - 1, static_cast<int>(std::ceil((b.y2 - rest.originY) * rest.scale)));
        // A box wholly left or right of the image ends up with x1 > x2, which would give fill_n a
        // start outside the row; the loop condition skips it.
        for (int y = y1; y <= y2 && x1 <= x2; ++y)
            std::fill_n(rest.px.begin() + static_cast<std::ptrdiff_t>(y) * rest.width + x1, x2 - x1 + 1, std::uint8_t{255});
    }
    return inkShare(rest);
}

bool overlapsAny(const Box& b, const std::vector<Word>& words) {
    for (const auto& w : words) {
        double ix = std::min(b.x2, w.box.x2) - std::max(b.x1, w.box.x1);
        double iy = std::min(b.y2, w.box.y2) - std::max(b.y1, w.box.y1);
        // The share is measured against b alone, so a small b inside a large word counts as
        // covered. For a 10 x 10 box, an overlap of 4 x 8 (32) counts and 3 x 10 (30) does not.
        // Both sides must be positive, since two negative ones would multiply to a false overlap.
        if (ix > 0 && iy > 0 && ix * iy > 0.3 * b.width() * b.height()) return true;
    }
    return false;
}

std::vector<Box> textBoxesOf(const std::vector<Word>& words) {
    std::vector<Box> boxes;
    boxes.reserve(words.size());
    for (const auto& w : words) boxes.push_back(w.box);
    return boxes;
}

}  // namespace

std::string pageLabel(int index) { return "第" + std::to_string(index + 1) + "页"; }

void writePgm(const GrayImage& img, const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "P5\n" << img.width << ' ' << img.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(img.px.data()), static_cast<std::streamsize>(img.px.size()));
    // One check after the write also catches a failed open, because writes to a failed stream do
    // nothing.
    if (!out) throw std::runtime_error("无法写入 OCR 临时文件：" + file.string());
}

PageContent readPage(const poppler::page& page, int index, const PageReadOptions& options) {
    PageContent pc;
    const PageSize size = displayedSize(page);
    pc.sheet.layout = pageLabel(index);
    pc.sheet.pageIndex = index;
    pc.sheet.yDown = true;
    pc.sheet.extents = Box{0, 0, size.width, size.height};
    pc.turn = PageTurn(0, size.width, size.height);

    std::vector<Word> words = textLayerWords(page);
    TextQuality quality;
    for (const auto& w : words) addText(quality, w.text);
    const bool layerOk = readableLayer(quality);
    if (!layerOk) {
        if (!words.empty())
            pc.logs.push_back("第" + std::to_string(index + 1) + "页文本层不可用（乱码字符 " +
                              std::to_string(quality.garbled) + "/" + std::to_string(quality.characters) + "）");
        // Rejected words must go: kept, they would hide their ink from the OCR decision and
        // suppress OCR words lying over them.
        words.clear();
    }
    pc.vectorWords = words.size();
    const bool labelled = layerOk && layerHasLabels(words);

    // Images covering this share of the page may hold the page's tables.
    constexpr double kImageShare = 0.25;
    if (options.paths && options.paths->ok() && labelled && quality.readable >= kFewCharacters) {
        PageGraphics graphics = options.paths->read(index);
        // On a 595 x 842 page the limit is about 125,000 square points. At or above it the strokes
        // read here are discarded and the page goes on to rendering.
        if (graphics.imageArea < kImageShare * size.width * size.height) {
            pc.sheet.segments = rulesFromStrokes(std::move(graphics.strokes), textBoxesOf(words));
            pc.turn = PageTurn(options.turnSideways ? dominantTurns(words) : 0, size.width, size.height);
            if (pc.turn.turns() != 0) {
                // Words, rules and extents turn together, before joining, so that phrases are
                // built in the same frame the sheet reports. The rendered path below never turns
                // the page.
                for (auto& w : words) pc.turn.toTurned(w);
                for (auto& s : pc.sheet.segments) s = pc.turn.toTurned(s);
                pc.sheet.extents = pc.turn.extents();
            }
            pc.sheet.texts = joinWords(std::move(words), pc.sheet.segments, TextSource::PdfVector);
            labels::dropPlaceholders(pc.sheet.texts);
            return pc;
        }
    }

    GrayImage ruleImage = renderGray(page, ruleScale(size), false);
    std::vector<Segment> rules = detectRules(ruleImage, textBoxesOf(words));
    // Ink that neither rules nor the text layer explain: outlined or scanned text.
    const double unexplained = unexplainedInk(ruleImage, rules, words);
    // A readable layer needs two signs, too few characters or no labels, and more than 0.3%
    // unexplained ink; an unusable one needs only 0.02%. On a 1190 x 1684 image that is about
    // 6,000 pixels against 400.
    const bool wantOcr = options.allowOcr && (layerOk ? (quality.readable < kFewCharacters || !labelled) &&
                                                            unexplained > 0.003
                                                      : unexplained > 0.0002);
    std::vector<Word> ocr;
    if (wantOcr) {
        pc.logs.push_back("第" + std::to_string(index + 1) + "页无可用矢量文字，执行 OCR");
        try {
            GrayImage img = renderGray(page, options.ocrScale, true);
            eraseRules(img, rules);
            if (options.tempDir) {
                std::filesystem::path dir = options.tempDir();
                if (!dir.empty()) writePgm(img, dir / ("page_" + std::to_string(index + 1) + ".pgm"));
            }
            bool read = false;
            if (workerReads(options.ocr.lang)) {
                // Only a worker that cannot start leads to tesseract; other exceptions pass to the
                // outer handler.
                try {
                    ocr = workerWords(img, rules, OcrWorkers::shared(), options.cancel);
                    read = true;
                } catch (const OcrWorkerUnavailable& e) {
                    pc.warnings.push_back(workerFallbackWarning(e.what()));
                    pc.logs.push_back(pc.warnings.back());
                }
            }
            if (!read) ocr = ocrWords(img, options.ocr);
            pc.ocr = true;
        } catch (const std::exception& e) {
            // The failure is recorded, not rethrown, so the page still returns its text layer
            // words and rules.
            pc.ocrError = e.what();
            pc.logs.push_back(std::string("OCR 失败：") + e.what());
        }
        // Words the text layer already has are not read twice.
        ocr.erase(std::remove_if(ocr.begin(), ocr.end(), [&](const Word& w) { return overlapsAny(w.box, words); }),
                  ocr.end());
        pc.ocrWords = ocr.size();
        if (!ocr.empty()) {
            // Glyph strokes of the OCR words are no rules.
            std::vector<Box> textBoxes = textBoxesOf(words);
            for (const auto& w : ocr) textBoxes.push_back(w.box);
            rules = detectRules(ruleImage, textBoxes);
        }
    }
    pc.sheet.segments = std::move(rules);

    // The two sources are joined separately, so no phrase mixes them and each keeps its own source
    // mark.
    pc.sheet.texts = joinWords(std::move(words), pc.sheet.segments, TextSource::PdfVector);
    auto ocrItems = joinWords(std::move(ocr), pc.sheet.segments, TextSource::Ocr);
    pc.sheet.texts.insert(pc.sheet.texts.end(), std::make_move_iterator(ocrItems.begin()),
                          std::make_move_iterator(ocrItems.end()));
    labels::dropPlaceholders(pc.sheet.texts);
    return pc;
}

}  // namespace kovela::pdf
