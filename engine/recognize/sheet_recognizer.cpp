#include "recognize/sheet_recognizer.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "recognize/bom_table.h"
#include "recognize/cell_grid.h"
#include "common/atomic_file.h"
#include "common/engine_stop.h"
#include "recognize/sheet_frames.h"
#include "recognize/sheet_geometry.h"
#include "recognize/sheet_text_fixes.h"
#include "recognize/sheet_turn.h"
#include "recognize/title_block.h"
#include "recognize/validation.h"
#include "recognize/confidence.h"
#include "recognize/field_doubts.h"
#include "recognize/text_utils.h"
#include "recognize/unread_cells.h"
#include "recognize/value_checks.h"

namespace kovela::recognize {

SheetRecognizer::SheetRecognizer(const ParseOptions& options)
    : m_options(options), m_synonyms(labels::synonymsWith(options.synonyms)) {}


Record SheetRecognizer::recognize(const Sheet& input, bool* holdsContent) const {
    if (const int q = dominantQuarterTurns(input); q != 0) {
        Record r = recognize(turnedUpright(input, q), holdsContent);
        turnRecordBack(r, q);
        return r;
    }
    const std::optional<Sheet> cleaned = cleanedForRecognition(input);
    const std::optional<Sheet> fixed = withTextsFixed(cleaned ? *cleaned : input, *m_synonyms);
    const Sheet& sheet = fixed ? *fixed : cleaned ? *cleaned : input;
    const CellGrid grid = gridOf(sheet);

    // The bill of materials first: its texts are kept out of the title-block search.
    BomRecognizer bomReader(*m_synonyms);
    std::optional<BomTable> bom;
    for (const auto& tpl : m_options.dxfBomTemplates)
        if ((bom = bomReader.applyTemplate(sheet, grid, tpl))) break;
    std::vector<char> excluded;
    if (!bom) {
        bom = bomReader.find(sheet, grid);
        // A list's header over no rows names columns, not title-block fields.
        if (!bom) excluded = bomReader.emptyHeaderTexts(sheet);
        // One row under keywords without row numbers is a row of title-block
        // labels with their values (above or below them), not a list.
        if (bom && bom->rows.size() == 1 &&
            std::none_of(bom->rows[0].extra.begin(), bom->rows[0].extra.end(),
                         [](const auto& cell) { return isSeqColumn(cell.first); }))
            bom.reset();
    }

    TitleBlockRecognizer titleReader(*m_synonyms, m_options.titleTemplates);
    TitleBlock title = titleReader.recognize(sheet, grid, bom ? bom->usedTexts : excluded);

    Record r;
    r.layout = sheet.layout;
    r.pageIndex = sheet.pageIndex;
    r.source = "cad";
    r.fields = title.fields;
    r.confidence = title.confidence;
    r.usedTemplate = title.usedTemplate;
    r.warnings = title.warnings;
    for (const auto& [field, b] : title.boxes) r.fieldBoxes.emplace_back(field, std::vector<double>{b.x1, b.y1, b.x2, b.y2});
    if (title.region) r.highlight = std::vector<double>{title.region->x1, title.region->y1, title.region->x2, title.region->y2};
    else if (bom) r.highlight = std::vector<double>{bom->region.x1, bom->region.y1, bom->region.x2, bom->region.y2};
    if (bom && m_options.enableBom) {
        r.bom = bom->rows;
        r.usedBomTemplate = bom->usedTemplate;
    }
    weighFields(title, sheet, *m_synonyms, r);
    if (title.found()) {
        const std::vector<std::string> unread = unreadCellWarnings(title, sheet, grid, r);
        r.warnings.insert(r.warnings.end(), unread.begin(), unread.end());
        if (!unread.empty()) r.confidence = std::min(r.confidence, kLowConfidence - 0.1);
    }
    validateRecord(r);
    if (!title.found()) {
        // Not a plain success: the user must see that nothing was read. A
        // bill of materials alone is still a result.
        if (bom) {
            r.warnings.insert(r.warnings.begin(), {kNoTitleBlock, noFieldsReadWarning()});
        } else {
            r.status = "failed";
            r.failReason = kNoTitleBlock;
            r.warnings = {kNoTitleBlock};
        }
    }
    if (holdsContent) *holdsContent = title.found() || bom.has_value();
    return r;
}

std::vector<Record> SheetRecognizer::recognizeAll(const Sheet& input, bool* holdsContent) const {
    if (const int q = dominantQuarterTurns(input); q != 0) {
        std::vector<Record> out = recognizeAll(turnedUpright(input, q), holdsContent);
        for (auto& r : out) turnRecordBack(r, q);
        return out;
    }
    // The frames are found on the sheet as it is (the search skips what is
    // not a number and counts a line drawn twice once); each part is cleaned
    // on its own when it is recognised, which keeps a model space of
    // thousands of drawings from being copied and hashed whole.
    const Sheet& sheet = input;
    const auto& standard = standardFields();
    // A model space repeats its labels and values thousands of times: each
    // distinct string is looked up in the synonyms once.
    std::unordered_map<std::string, int> standardIndexOf;
    auto standardIndex = [&](const std::string& s) {
        auto [it, fresh] = standardIndexOf.try_emplace(s, -1);
        if (fresh)
            if (auto f = m_synonyms->fieldOf(s)) {
                auto k = std::find(standard.begin(), standard.end(), *f);
                if (k != standard.end()) it->second = static_cast<int>(k - standard.begin());
            }
        return it->second;
    };
    auto anchorField = [&](const TextItem& t) -> int {
        if (t.source == TextSource::AttDef) return -1;
        for (const std::string* s : {&t.text, &t.tag, &t.prompt}) {
            if (s->empty() || s->size() > 40) continue;
            if (const int f = standardIndex(*s); f >= 0) return f;
        }
        return -1;
    };
    const std::vector<Box> frames = drawingFrames(sheet, anchorField);
    if (frames.size() >= 2) {
        std::vector<Record> out;
        const FrameContents contents = frameContents(sheet, frames);
        for (std::size_t f = 0; f < frames.size(); ++f) {
            bool holds = false;
            Record r = recognize(framePart(sheet, contents, f, frames[f]), &holds);
            if (holds) out.push_back(std::move(r));
        }
        if (!out.empty()) {
            if (holdsContent) *holdsContent = true;
            return out;
        }
    }
    return {recognize(sheet, holdsContent)};
}

std::vector<Record> recognizeSheets(const std::vector<Sheet>& sheets, const std::string& file,
                                    const ParseOptions& options) {
    SheetRecognizer recognizer(options);
    std::vector<Record> kept;
    std::optional<Record> first;
    for (const auto& sheet : sheets) {
        if (shouldStop(options.cancel)) return kept;
        bool holds = false;
        for (Record& r : recognizer.recognizeAll(sheet, &holds)) {
            r.file = file;
            r.fileName = pathToUtf8(pathFromUtf8(file).filename());
            if (holds) kept.push_back(std::move(r));
            else if (!first) first = std::move(r);
        }
    }
    if (kept.empty()) {
        if (!first) {
            // A drawing without any sheet still gets its row.
            Sheet empty;
            empty.layout = "Model";
            first = recognizer.recognize(empty);
            first->file = file;
            first->fileName = pathToUtf8(pathFromUtf8(file).filename());
        }
        kept.push_back(std::move(*first));
    }
    return kept;
}

}  // namespace kovela::recognize
