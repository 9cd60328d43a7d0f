#include "pdf/mixed_layer.h"

#include <algorithm>
#include <cctype>

#include "labels/bom_headers.h"
#include "labels/synonyms.h"

namespace kovela::pdf {

namespace {

bool loneLetter(const std::string& word) {
    return word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0])) != 0;
}

}  // namespace

bool layerHasLabels(const std::vector<Word>& words) {
    const labels::SynonymLibrary& builtIn = labels::builtInSynonyms();
    auto known = [&builtIn](const std::string& s) { return builtIn.isLabel(s) || labels::isBomHeaderWord(s); };
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (known(words[i].text)) return true;
        // Two lone letters are what a layer that lacks a word's other
        // letters leaves ("S l ng" of "Số lượng"), never a label of two words.
        if (i + 1 < words.size() && !loneLetter(words[i].text) && !loneLetter(words[i + 1].text) &&
            known(words[i].text + " " + words[i + 1].text))
            return true;
    }
    return false;
}

void preferLayerText(std::vector<TextItem>& texts, const std::vector<Word>& words) {
    for (auto& t : texts) {
        if (t.source != TextSource::Ocr) continue;
        const double pad = 0.3 * t.box.height();
        const Box area{t.box.x1 - pad, t.box.y1 - pad, t.box.x2 + pad, t.box.y2 + pad};
        std::vector<const Word*> inside;
        for (const auto& w : words)
            if (w.quarterTurns == 0 && area.contains(w.box.cx(), w.box.cy())) inside.push_back(&w);
        if (inside.empty()) continue;
        std::sort(inside.begin(), inside.end(), [](const Word* a, const Word* b) { return a->box.x1 < b->box.x1; });
        // Words that cover only part of the text ("M8×25" of "螺栓 M8×25",
        // the Chinese drawn as outlines) leave it as OCR read it.
        const double covered = inside.back()->box.x2 - inside.front()->box.x1;
        if (covered < 0.8 * t.box.width()) continue;
        std::string text;
        for (std::size_t k = 0; k < inside.size(); ++k) {
            text += inside[k]->text;
            if (k + 1 < inside.size() && inside[k]->box.x2 + 0.15 * inside[k]->box.height() < inside[k + 1]->box.x1)
                text += ' ';
        }
        t.text = text;
        t.confidence = 1;
    }
}

}  // namespace kovela::pdf
