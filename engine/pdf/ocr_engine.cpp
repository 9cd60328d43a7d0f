#include "pdf/ocr_engine.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string_view>

#include "common/utf8_text.h"
#include "pdf/diameter_signs.h"
#include "pdf/line_gaps.h"
#include "pdf/ocr_words.h"
#include "pdf/pdf_error.h"
#include "pdf/page_text.h"

namespace kovela::pdf {

namespace {

struct ApiDeleter {
    void operator()(tesseract::TessBaseAPI* api) const {
        api->End();
        delete api;
    }
};
using Api = std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter>;

// One recogniser per language list and thread: loading one takes a while, and
// a recogniser must not be shared between threads.
std::map<std::string, Api>& recognisersOfThisThread() {
    thread_local std::map<std::string, Api> cache;
    return cache;
}

tesseract::TessBaseAPI& recogniserFor(const std::string& lang) {
    auto& cache = recognisersOfThisThread();
    auto it = cache.find(lang);
    if (it != cache.end()) return *it->second;
    Api api(new tesseract::TessBaseAPI());
    // nullptr: the data folder tesseract was built with (/usr/share/tesseract-ocr/5/tessdata).
    if (api->Init(nullptr, lang.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        throw PdfError("OCR 语言包加载失败：" + lang + "（请安装对应的 tesseract 语言包）");
    // One uniform block: on title blocks and tables this keeps every cell,
    // where sparse-text and automatic layout drop short labels such as "数量".
    api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    // Drawings are sparse text between lines; keep the dictionary from
    // "correcting" part numbers.
    api->SetVariable("load_system_dawg", "0");
    api->SetVariable("load_freq_dawg", "0");
    auto& ref = *api;
    cache.emplace(lang, std::move(api));
    return ref;
}

// Part numbers mix capitals and digits; c, k, o, s, v, w, x and z differ from
// their capitals only in size, and OCR often takes the wrong one ("Kv-300").
// In a word whose other letters are all capitals they are capitals too.
void fixCapitals(std::string& w) {
    bool capital = false;
    for (char c : w) {
        if (c >= 'A' && c <= 'Z') capital = true;
        else if (c >= 'a' && c <= 'z' && std::string_view("ckosvwxz").find(c) == std::string_view::npos) return;
    }
    if (!capital) return;
    for (char& c : w)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Remnants of a cell wall at a word's ends come out as quote marks.
void trimQuotes(std::string& w) {
    static const std::string_view quotes[] = {"“", "”", "‘", "’", "\"", "'", "`"};
    for (bool trimmed = true; trimmed && !w.empty();) {
        trimmed = false;
        for (auto q : quotes) {
            if (w.size() >= q.size() && std::string_view(w).substr(0, q.size()) == q) w.erase(0, q.size()), trimmed = true;
            if (w.size() >= q.size() && std::string_view(w).substr(w.size() - q.size()) == q) w.erase(w.size() - q.size()), trimmed = true;
        }
    }
}

// Table lines that survive as words.
bool onlyLines(const std::string& w) {
    static const std::string_view marks[] = {"|", "_", "—", "─", "│", "｜", "丨", "¦"};
    std::string_view rest(w);
    while (!rest.empty()) {
        bool matched = false;
        for (auto m : marks)
            if (rest.substr(0, m.size()) == m) {
                rest.remove_prefix(m.size());
                matched = true;
                break;
            }
        if (!matched) return false;
    }
    return true;
}

// A white margin: tesseract misreads glyphs that touch the image border,
// as they do in a tightly picked region or a cell cut inside its rules.
GrayImage padded(const GrayImage& source, int padX, int padY) {
    GrayImage img;
    img.width = source.width + 2 * padX;
    img.height = source.height + 2 * padY;
    img.scale = source.scale;
    img.originX = source.originX - padX / source.scale;
    img.originY = source.originY - padY / source.scale;
    img.px.assign(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height), 255);
    for (int y = 0; y < source.height; ++y)
        std::copy_n(source.px.begin() + static_cast<std::ptrdiff_t>(y) * source.width, source.width,
                    img.px.begin() + static_cast<std::ptrdiff_t>(y + padY) * img.width + padX);
    return img;
}

GrayImage padded(const GrayImage& source, int pad) { return padded(source, pad, pad); }

// The last character of a or the first of b is CJK: no blank between them
// when they stand close.
bool cjkSeam(const std::string& a, const std::string& b) {
    auto last = [](const std::string& s) {
        std::size_t i = s.size();
        while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
        return i > 0 ? codePointAt(s, i - 1).value : char32_t{0};
    };
    return !a.empty() && !b.empty() && (isCjk(last(a)) || isCjk(codePointAt(b, 0).value));
}

}  // namespace

bool validLanguageList(const std::string& lang) {
    if (lang.empty() || lang.size() > 100) return false;
    int parts = 1;
    char prev = '+';
    for (char c : lang) {
        if (c == '+') {
            if (prev == '+') return false;
            ++parts;
        } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
        prev = c;
    }
    return prev != '+' && parts <= 8;
}

namespace {

// Runs recognition of one prepared image in the given layout mode; the
// recogniser's results stay readable until it is cleared.
tesseract::TessBaseAPI& recognise(const GrayImage& img, const std::string& lang, tesseract::PageSegMode mode) {
    tesseract::TessBaseAPI& api = recogniserFor(lang);
    api.SetPageSegMode(mode);
    api.SetImage(img.px.data(), img.width, img.height, 1, img.width);
    api.SetSourceResolution(static_cast<int>(72 * img.scale));
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw PdfError("OCR 识别失败");
    }
    return api;
}

}  // namespace

std::vector<Word> ocrWords(const GrayImage& source, const OcrOptions& options) {
    std::vector<Word> out;
    if (source.empty()) return out;
    if (!validLanguageList(options.lang)) throw PdfError("OCR 语言设置无效：" + options.lang);
    GrayImage img = padded(source, 12);
    if (options.denoise) denoise(img);

    tesseract::TessBaseAPI& api = recognise(img, options.lang, tesseract::PSM_SINGLE_BLOCK);
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!text || text[0] == 0) continue;
            if (it->Confidence(tesseract::RIL_WORD) < 30) continue;
            int l, t, r, b;
            if (!it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) continue;
            Word w;
            w.text = text.get();
            while (!w.text.empty() && std::isspace(static_cast<unsigned char>(w.text.back()))) w.text.pop_back();
            trimQuotes(w.text);
            if (w.text.empty() || onlyLines(w.text)) continue;
            fixCapitals(w.text);
            w.box = Box{img.originX + l / img.scale, img.originY + t / img.scale, img.originX + r / img.scale,
                        img.originY + b / img.scale};
            out.push_back(std::move(w));
        } while (it->Next(tesseract::RIL_WORD));
    }
    api.Clear();
    return out;
}

namespace {

// The ink of a cell darkened to black and its paper whitened: a scan's
// grey, blurred strokes and noisy paper made the recogniser guess at faint
// decimal points and thin strokes. The darkest percent of pixels maps to 0,
// the level most of the paper reaches to 255.
void stretchContrast(GrayImage& img) {
    if (img.px.size() < 16) return;
    std::vector<std::uint8_t> sorted(img.px);
    auto rank = [&](double share) {
        const auto k = static_cast<std::ptrdiff_t>(share * static_cast<double>(sorted.size() - 1));
        std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
        return static_cast<int>(sorted[static_cast<std::size_t>(k)]);
    };
    const int lo = rank(0.01), hi = rank(0.6);
    if (hi - lo < 24) return;  // no contrast to speak of: leave it
    for (auto& v : img.px) v = static_cast<std::uint8_t>(std::clamp((v - lo) * 255 / (hi - lo), 0, 255));
}

bool isQuote(const std::string& g) {
    static const std::string_view quotes[] = {"“", "”", "‘", "’", "\"", "'", "`"};
    return std::any_of(std::begin(quotes), std::end(quotes), [&](std::string_view q) { return g == q; });
}

// A bar glued to a word's end is the cell's wall ("GB/T5783-2016|").
bool isWallRemnant(const std::string& g) { return isQuote(g) || g == "|" || g == "｜"; }

// The words of the recogniser's last result, cleaned as ocrWords cleans
// them: quote marks and bars left by a cell wall trimmed, words of rule marks dropped,
// capitals made consistent.
std::vector<ReadWord> readWords(tesseract::TessBaseAPI& api) {
    std::vector<ReadWord> words;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return words;
    bool lineStart = true;
    ReadWord current;
    auto finish = [&] {
        auto& g = current.glyphs;
        while (!g.empty() && (isWallRemnant(g.front().text) || g.front().text.empty())) g.erase(g.begin());
        while (!g.empty() && (isWallRemnant(g.back().text) || g.back().text.empty())) g.pop_back();
        if (!g.empty() && !onlyLines(current.text())) {
            std::string t = current.text();
            fixCapitals(t);  // changes ASCII letters only: byte lengths stay
            std::size_t at = 0;
            for (auto& glyph : g) {
                glyph.text = t.substr(at, glyph.text.size());
                at += glyph.text.size();
            }
            words.push_back(std::move(current));
        } else if (current.newLine) {
            lineStart = true;  // the dropped word's line break carries over
        }
        current = ReadWord{};
    };
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
            if (!current.glyphs.empty() || current.newLine) finish();
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) lineStart = true;
            current.newLine = lineStart;
            lineStart = false;
            current.confidence = std::clamp(static_cast<double>(it->Confidence(tesseract::RIL_WORD)), 0.0, 100.0) / 100.0;
        }
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        int l, t, r, b;
        if (!text || text[0] == 0 || !it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b)) continue;
        std::string g = text.get();
        while (!g.empty() && std::isspace(static_cast<unsigned char>(g.back()))) g.pop_back();
        const double sure = std::clamp(static_cast<double>(it->Confidence(tesseract::RIL_SYMBOL)), 0.0, 100.0) / 100.0;
        if (!g.empty()) current.glyphs.push_back(Glyph{g, Box{double(l), double(t), double(r), double(b)}, sure});
    } while (it->Next(tesseract::RIL_SYMBOL));
    finish();
    return words;
}

struct CellRead {
    std::vector<OcrLine> lines;
    double confidence = 0;  // mean over the words
    int words = 0;
    int unread = 0;  // stretches of ink no glyph was read from
};

// Glyphs the recogniser swallowed whole: "Pin Φ6×30" came back as
// "Pin 6X30", sure of it. Between two blanks of the line, a word of Latin
// letters, digits and signs has a run of inked columns for each glyph, or
// fewer where glyphs touch; more runs than glyphs read there is ink left
// unread. Words holding an ideograph, whose strokes make several runs each,
// are not judged. Tesseract boxes a glyph in the next word at times ("REV.:
// D" with the colon's box over the D): ink counts as unread only while the
// line's Latin words together have fewer glyphs than runs.
struct WordSpan {
    int x1, x2;  // columns of the image
    int runs = 0, glyphs = 0;
    bool ideograph = false;
    int missing() const { return ideograph ? 0 : std::max(0, runs - glyphs); }
};

struct LineSpans {
    std::vector<WordSpan> words;
    double near = 0;                  // how far a glyph's left edge may lie from its ink
    int latinRuns = 0, latinGlyphs = 0;  // over the words without ideographs
    int unread() const {
        int missing = 0;
        for (const auto& w : words) missing += w.missing();
        return std::min(missing, std::max(0, latinRuns - latinGlyphs));
    }
};

// Which word a glyph belongs to: tesseract's left edges lie near a glyph's
// ink, its right ones do not.
std::size_t spanOf(const LineSpans& line, const Glyph& g) {
    std::size_t k = 0;
    while (k + 1 < line.words.size() && g.px.x1 >= line.words[k + 1].x1 - line.near) ++k;
    return k;
}

LineSpans lineSpans(const std::vector<ReadWord>& words, const GrayImage& img) {
    LineSpans out;
    const LineGaps line = lineGaps(img);
    if (line.firstInk < 0) return out;
    int from = line.firstInk;
    for (const Gap& gap : line.gaps)
        if (line.blank(gap)) out.words.push_back({from, gap.x1 - 1}), from = gap.x2 + 1;
    out.words.push_back({from, img.width - 1});
    out.near = 0.4 * line.glyphHeight;
    for (const auto& w : words)
        for (const auto& g : w.glyphs) {
            WordSpan& s = out.words[spanOf(out, g)];
            ++s.glyphs;
            if (isCjk(codePointAt(g.text, 0).value)) s.ideograph = true;
        }
    std::vector<char> inked(static_cast<std::size_t>(img.width), 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y) < kInkBelow) inked[static_cast<std::size_t>(x)] = 1;
    for (auto& s : out.words) {
        for (int x = s.x1; x <= s.x2; ++x)
            if (inked[static_cast<std::size_t>(x)] && (x == s.x1 || !inked[static_cast<std::size_t>(x - 1)])) ++s.runs;
        if (!s.ideograph) out.latinRuns += s.runs, out.latinGlyphs += s.glyphs;
    }
    return out;
}

int unreadInk(const std::vector<ReadWord>& words, const GrayImage& img) { return lineSpans(words, img).unread(); }

// A word with ink left unread is read again on its own, where the line's
// other words cannot sway the recogniser ("圆柱销 Φ6×30" read as "6X30" in
// the line, as "06X30" alone). The new reading is taken when it is the old
// one with glyphs before it, and leaves the line no more glyphs than runs of
// ink. Where the glyph found before the word is the one the line's reading
// has just before it, that glyph was only boxed short of the word's ink
// ("MASS:26kg" read with the 2's box over the colon), not lost. Ink nothing
// was read from at all is left alone: tesseract took it for no glyph.
void rereadUnread(std::vector<ReadWord>& words, const GrayImage& img, const std::string& lang) {
    const LineSpans line = lineSpans(words, img);
    if (line.unread() == 0) return;
    for (std::size_t k = 0; k < line.words.size(); ++k) {
        const WordSpan& span = line.words[k];
        if (span.missing() == 0 || span.glyphs == 0) continue;
        std::vector<std::string> old;
        std::string before;  // the line's glyph just before the word
        for (const auto& w : words)
            for (const auto& g : w.glyphs) {
                const std::size_t at = spanOf(line, g);
                if (at == k) old.push_back(g.text);
                else if (at < k) before = g.text;
            }
        const int x1 = std::max(0, span.x1 - 3), x2 = std::min(img.width - 1, span.x2 + 3);
        GrayImage part;
        part.width = x2 - x1 + 1;
        part.height = img.height;
        part.scale = img.scale;
        part.px.resize(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height));
        for (int y = 0; y < img.height; ++y)
            std::copy_n(img.px.begin() + static_cast<std::ptrdiff_t>(y) * img.width + x1, part.width,
                        part.px.begin() + static_cast<std::ptrdiff_t>(y) * part.width);
        tesseract::TessBaseAPI& api = recognise(part, lang, tesseract::PSM_RAW_LINE);
        std::vector<ReadWord> again = readWords(api);
        api.Clear();
        std::vector<std::string> found;
        for (auto& w : again)
            for (auto& g : w.glyphs) {
                g.px.x1 += x1, g.px.x2 += x1;
                found.push_back(g.text);
            }
        const std::size_t extra = found.size() > old.size() ? found.size() - old.size() : 0;
        if (extra == 0 || !std::equal(old.begin(), old.end(), found.begin() + static_cast<std::ptrdiff_t>(extra)) ||
            found[extra - 1] == before ||
            line.latinGlyphs + static_cast<int>(extra) > line.latinRuns)
            continue;
        // The word's old glyphs out, the new ones in their place.
        std::vector<ReadWord> out;
        bool placed = false;
        auto place = [&] {
            if (placed) return;
            placed = true;
            for (auto& w : again) {
                w.newLine = out.empty();
                out.push_back(std::move(w));
            }
        };
        for (auto& w : words) {
            ReadWord kept = w;
            kept.glyphs.clear();
            for (auto& g : w.glyphs) {
                const std::size_t at = spanOf(line, g);
                if (at == k) continue;
                if (at > k) place();
                kept.glyphs.push_back(std::move(g));
            }
            if (kept.glyphs.empty()) continue;
            kept.newLine = out.empty();
            out.push_back(std::move(kept));
        }
        place();
        words = std::move(out);
        return;  // one word at most: the spans no longer match the words
    }
}

// A glyph before a number whose ink has the diameter sign's shape
// (diameter_signs.h) is that sign, however it was read; the glyphs read
// over the sign's ink ("CO" for one "∅") become one.
void restoreDiameterSigns(std::vector<ReadWord>& words, const GrayImage& img) {
    auto digitAt = [](const Glyph& g) { return !g.text.empty() && g.text[0] >= '0' && g.text[0] <= '9'; };
    static constexpr std::string_view kSigns[] = {"Φ", "φ", "Ø", "ø", "∅", "⌀"};
    for (std::size_t k = 0; k < words.size(); ++k)
        for (std::size_t g = 0; g < words[k].glyphs.size(); ++g) {
            const Glyph* next = g + 1 < words[k].glyphs.size()      ? &words[k].glyphs[g + 1]
                                : k + 1 < words.size() && !words[k + 1].newLine ? &words[k + 1].glyphs.front()
                                                                               : nullptr;
            Glyph& sign = words[k].glyphs[g];
            if (!next || !digitAt(*next) || digitAt(sign) ||
                std::any_of(std::begin(kSigns), std::end(kSigns), [&](std::string_view s) { return sign.text == s; }))
                continue;
            Box blob;
            if (!diameterSignShape(img, sign.px, blob)) continue;
            // The word's glyphs over the blob, this one among them, become the sign.
            auto& glyphs = words[k].glyphs;
            std::size_t first = g;
            while (first > 0 && blob.x1 <= glyphs[first - 1].px.cx() && glyphs[first - 1].px.cx() <= blob.x2) --first;
            glyphs[first] = Glyph{"Φ", blob};
            glyphs.erase(glyphs.begin() + static_cast<std::ptrdiff_t>(first + 1),
                         glyphs.begin() + static_cast<std::ptrdiff_t>(g + 1));
            g = first;
        }
}

// The ideographs of words[from, to), one line of `img`, with their pictures.
std::vector<ReadIdeograph> ideographsOf(const std::vector<ReadWord>& words, std::size_t from, std::size_t to,
                                        const GrayImage& img) {
    std::vector<ReadIdeograph> out;
    std::vector<const Glyph*> run;  // side by side, no other glyph between
    int index = 0;
    double lastRight = -1;
    auto finishRun = [&] {
        const int first = index - static_cast<int>(run.size());
        std::vector<double> lefts;
        for (const Glyph* g : run) lefts.push_back(g->px.x1);
        std::vector<Box> boxes = ideographBoxes(img, lefts);
        // A run found on ink an earlier run took is not where the
        // recogniser read it: its pictures would be another glyph's.
        if (!boxes.empty() && boxes.front().x1 <= lastRight) boxes.clear();
        if (!boxes.empty()) lastRight = boxes.back().x2;
        for (std::size_t k = 0; k < boxes.size(); ++k)
            if (auto picture = glyphPicture(img, boxes[k]))
                out.push_back({first + static_cast<int>(k), run[k]->text, run[k]->confidence, *picture});
        run.clear();
    };
    for (std::size_t k = from; k < to; ++k)
        for (const Glyph& g : words[k].glyphs) {
            if (g.text.size() == 3 && isCjk(codePointAt(g.text, 0).value)) {  // one ideograph, three bytes
                run.push_back(&g);
                ++index;
            } else if (!run.empty()) {
                finishRun();
            }
        }
    if (!run.empty()) finishRun();
    return out;
}

// `blanksFromPixels`: one-line cells, where the image's own gaps decide the
// blanks; otherwise tesseract's words are joined as they stand.
CellRead readCellOnce(const GrayImage& img, const std::string& lang, tesseract::PageSegMode mode,
                      bool blanksFromPixels) {
    CellRead read;
    tesseract::TessBaseAPI& api = recognise(img, lang, mode);
    std::vector<ReadWord> words = readWords(api);
    api.Clear();
    if (blanksFromPixels) {
        rereadUnread(words, img, lang);
        restoreDiameterSigns(words, img);
        read.unread = unreadInk(words, img);
    }
    auto toPage = [&](const Box& b) {
        return Box{img.originX + b.x1 / img.scale, img.originY + b.y1 / img.scale, img.originX + b.x2 / img.scale,
                   img.originY + b.y2 / img.scale};
    };
    double allSum = 0;
    std::size_t i = 0;
    while (i < words.size()) {
        // One text line: words[i, j).
        std::size_t j = i + 1;
        while (j < words.size() && !words[j].newLine) ++j;
        OcrLine line;
        double confSum = 0;
        Box px = words[i].glyphs.front().px;
        for (std::size_t k = i; k < j; ++k) {
            const ReadWord& w = words[k];
            for (const auto& g : w.glyphs)
                px = Box{std::min(px.x1, g.px.x1), std::min(px.y1, g.px.y1), std::max(px.x2, g.px.x2),
                         std::max(px.y2, g.px.y2)};
            confSum += w.confidence;
            if (blanksFromPixels) continue;
            const std::string t = w.text();
            if (k > i) {
                // Chinese puts no blank next to a CJK character; tesseract
                // splits "8.8级" into two words all the same.
                const Box& prev = words[k - 1].glyphs.back().px;
                const Box& first = w.glyphs.front().px;
                const bool close = first.x1 - prev.x2 < 0.4 * first.height();
                if (!(close && cjkSeam(line.text, t))) line.text += ' ';
            }
            line.text += t;
        }
        if (blanksFromPixels) line.text = joinLine(words, i, j, img);
        if (blanksFromPixels) line.ideographs = ideographsOf(words, i, j, img);
        line.box = toPage(px);
        line.confidence = confSum / static_cast<double>(j - i);
        allSum += confSum;
        read.words += static_cast<int>(j - i);
        read.lines.push_back(std::move(line));
        i = j;
    }
    if (read.words > 0) read.confidence = allSum / read.words;
    return read;
}

// Ideographs in a read's text.
int ideographs(const CellRead& read) {
    int n = 0;
    for (const auto& line : read.lines)
        for (std::size_t i = 0; i < line.text.size(); ++i)
            if ((static_cast<unsigned char>(line.text[i]) & 0xC0) != 0x80 && isCjk(codePointAt(line.text, i).value)) ++n;
    return n;
}

// A read of one ideograph and nothing else.
bool loneIdeograph(const CellRead& read) {
    // Ideographs take three bytes in UTF-8.
    const auto& lines = read.lines;
    return lines.size() == 1 && lines.front().text.size() == 3 && isCjk(codePointAt(lines.front().text, 0).value);
}

// A read of digits only.
bool onlyDigits(const CellRead& read) {
    if (read.lines.size() != 1 || read.lines.front().text.empty()) return false;
    const std::string& t = read.lines.front().text;
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The Chinese model alone is believed over the mixed read when it finds more
// ideographs, unless it doubts its own read this much.
constexpr double kChineseFloor = 0.45;

// Below this mean word confidence a one-line cell is read again in other
// ways; the right reads of the corpus' scans sit above it, nearly every wrong
// one ("7" as "了", "工艺" as "al Ea") below.
constexpr double kSureLine = 0.80;

// A read with a bracket that has no partner: tesseract's guess when it takes
// an ideograph for Latin letters ("O形圈" as "OFZ]", "密封圈" as "BEE]"),
// surely as it may be.
bool strayBracket(const CellRead& read) {
    for (const auto& line : read.lines) {
        int open = 0;
        for (char c : line.text) {
            if (c == '[') ++open;
            if (c == ']' && --open < 0) return true;
        }
        if (open > 0) return true;
    }
    return false;
}

// Sure enough to be taken as read.
bool sure(const CellRead& read) { return read.confidence >= kSureLine && !strayBracket(read); }

// A line image no wider than this many times its height holds a glyph or two.
constexpr double kFewGlyphsWidth = 1.5;

}  // namespace

std::string chineseOnly(const std::string& lang) {
    if (lang.find('+') == std::string::npos) return {};
    std::size_t at = 0;
    while (at <= lang.size()) {
        const std::size_t end = std::min(lang.find('+', at), lang.size());
        const std::string part = lang.substr(at, end - at);
        if (part.rfind("chi_", 0) == 0) return part;
        at = end + 1;
    }
    return {};
}

std::vector<OcrLine> ocrCell(const GrayImage& source, const OcrOptions& options, bool severalLines) {
    if (source.empty()) return {};
    if (!validLanguageList(options.lang)) throw PdfError("OCR 语言设置无效：" + options.lang);
    if (severalLines) {
        GrayImage img = padded(source, 12);
        if (options.denoise) despeckle(img);
        return readCellOnce(img, options.lang, tesseract::PSM_SINGLE_BLOCK, false).lines;
    }
    // A single raw line is scaled whole to the recogniser's line height, so
    // white margins shrink the glyphs: two-character CJK labels came back as
    // Latin guesses ("件号" as "FS") with a 12 px margin, exact without it.
    GrayImage grey = source;
    if (options.denoise) despeckle(grey);
    GrayImage stretched = grey;
    stretchContrast(stretched);
    CellRead best = readCellOnce(stretched, options.lang, tesseract::PSM_RAW_LINE, true);
    const bool fewGlyphs = stretched.width <= kFewGlyphsWidth * stretched.height;
    auto tallRead = [&] {
        return readCellOnce(padded(stretched, 0, std::max(2, stretched.height / 4)), options.lang,
                            tesseract::PSM_RAW_LINE, true);
    };
    // A lone digit cut tight is taken for an ideograph even surely ("2" as
    // "分", "7" as "了"): a lone ideograph is read again with paper above and
    // below, and a sure digit there stands.
    if (fewGlyphs && best.confidence >= kSureLine && loneIdeograph(best)) {
        CellRead tall = tallRead();
        if (tall.confidence >= kSureLine && onlyDigits(tall)) return std::move(tall.lines);
    }
    if (sure(best)) return std::move(best.lines);
    // Unsure: the same line as tesseract's own single line (it finds the
    // baseline itself, with a little margin), and the unstretched grey. A
    // read that leaves less ink unread is better, then a surer one.
    std::vector<CellRead> other;
    other.push_back(readCellOnce(padded(stretched, 4), options.lang, tesseract::PSM_SINGLE_LINE, true));
    other.push_back(readCellOnce(grey, options.lang, tesseract::PSM_RAW_LINE, true));
    // A glyph or two cut out tight fill the line's whole height, and the
    // recogniser, with no other glyph to size them against, takes a lone
    // digit for an ideograph or for lower-case letters ("1" as "工艺", "ak",
    // "HE"). Paper above and below gives them their size back.
    if (fewGlyphs) other.push_back(tallRead());
    for (auto& r : other)
        if (r.words > 0 && (r.unread < best.unread || (r.unread == best.unread && r.confidence > best.confidence)))
            best = std::move(r);
    if (sure(best)) return std::move(best.lines);
    // Still unsure: the Chinese model alone. With the Latin model beside it,
    // tesseract takes a Chinese word it doubts for Latin letters ("密封圈" as
    // "BHR", "挡圈" as "#44"); alone, the Chinese model still reads Latin
    // letters and digits, only less surely.
    if (const std::string chinese = chineseOnly(options.lang); !chinese.empty()) {
        CellRead alone = readCellOnce(stretched, chinese, tesseract::PSM_RAW_LINE, true);
        if (alone.words > 0 && alone.confidence >= kChineseFloor && alone.unread <= best.unread &&
            (alone.confidence > best.confidence || ideographs(alone) > ideographs(best)))
            best = std::move(alone);
    }
    return std::move(best.lines);
}

void releaseThreadRecognisers() { recognisersOfThisThread().clear(); }

}  // namespace kovela::pdf
