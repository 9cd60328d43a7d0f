/*
 * Each call opens the PDF afresh from its path and keeps nothing for the next; a PdfError from
 * opening the file or a page passes to the caller. A region read settles on one source of words,
 * then uses their boxes to detect rules, and those rules decide which words join into phrases.
 */
#include "pdf/pdf_preview.h"

#include <algorithm>

#include "pdf/page_content.h"
#include "pdf/page_rules.h"
#include "pdf/pdf_document.h"
#include "pdf/text_quality.h"

namespace kovela::pdf {

std::vector<ShownPageSize> pageSizes(const std::string& path) {
    auto doc = openPdf(path);
    std::vector<ShownPageSize> pages;
    for (int i = 0; i < doc->pages(); ++i) {
        const PageSize s = displayedSize(*openPage(*doc, i));
        pages.push_back({s.width, s.height});
    }
    return pages;
}

PageRegion readRegion(const std::string& path, int pageIndex, const Box& picked, const RegionOcrOptions& options) {
    auto doc = openPdf(path);
    auto page = openPage(*doc, pageIndex);
    // A drag from (200, 300) back to (50, 100) becomes 50, 100, 200, 300.
    Box region{std::min(picked.x1, picked.x2), std::min(picked.y1, picked.y2), std::max(picked.x1, picked.x2),
               std::max(picked.y1, picked.y2)};
    const PageSize size = displayedSize(*page);

    Sheet sheet;
    sheet.layout = pageLabel(pageIndex);
    sheet.pageIndex = pageIndex;
    sheet.yDown = true;
    sheet.extents = Box{0, 0, size.width, size.height};

    std::vector<std::string> logs;
    std::vector<Word> words = textLayerWords(*page);
    TextQuality quality;
    for (const auto& w : words) addText(quality, w.text);
    // Judged over the whole page, before the region filter: an unreadable layer is dropped
    // entirely, whatever the region's own words look like.
    if (!readableLayer(quality)) {
        if (!words.empty()) logs.push_back("文本层不可用：乱码字符 " + std::to_string(quality.garbled) + "/" + std::to_string(quality.characters));
        else logs.push_back("页面没有文本层");
        words.clear();
    }
    words.erase(std::remove_if(words.begin(), words.end(),
                               [&](const Word& w) { return !region.contains(w.box.cx(), w.box.cy()); }),
                words.end());
    // Counted before the words are moved away below; zero also sends a region with no words on a
    // readable page to OCR.
    const std::size_t vec = words.size();

    // Rules inside the region keep phrases of neighbouring cells apart.
    GrayImage ruleImage = renderGray(*page, 2.0, false, &region);
    std::vector<Box> boxes;
    for (const auto& w : words) boxes.push_back(w.box);

    bool ocr = false;
    std::size_t ocrCount = 0;
    std::vector<Word> ocrFound;
    if (vec == 0) {
        GrayImage img = renderGray(*page, options.scale, true, &region);
        if (img.empty()) {
            logs.push_back("框选区域在页面之外");
        } else {
            try {
                RuleOptions lines;
                lines.minLengthPt = 18;
                // Rules are erased from the OCR image only, so ruleImage still shows them to the
                // second detection below.
                eraseRules(img, detectRules(ruleImage, {}, lines));
                ocrFound = ocrWords(img, options.ocr);
                // Set after ocrWords returns: true with a count of 0 means OCR found nothing,
                // false that it failed or was not run.
                ocr = true;
                ocrCount = ocrFound.size();
                logs.push_back("区域 OCR 识别到 " + std::to_string(ocrCount) + " 个词");
            } catch (const PdfError& e) {
                logs.push_back(std::string("OCR 失败：") + e.what());
            }
        }
        for (const auto& w : ocrFound) boxes.push_back(w.box);
    }
    sheet.segments = detectRules(ruleImage, boxes);
    // OCR runs only when no layer word is left, so at most one of the two joins has input.
    sheet.texts = joinWords(std::move(words), sheet.segments, TextSource::PdfVector);
    auto ocrItems = joinWords(std::move(ocrFound), sheet.segments, TextSource::Ocr);
    sheet.texts.insert(sheet.texts.end(), ocrItems.begin(), ocrItems.end());

    PageRegion out;
    out.sheet = std::move(sheet);
    out.region = region;
    out.vectorWords = vec;
    out.ocr = ocr;
    out.ocrWords = ocrCount;
    out.logs = std::move(logs);
    return out;
}

}  // namespace kovela::pdf
