#include "pdf/ocr_engine.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string_view>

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

// The code point starting at byte i of a UTF-8 text (0 for a bad sequence).
char32_t decodeOne(const std::string& s, std::size_t i) {
    if (i >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return c;
    const std::size_t n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (n == 0 || i + n >= s.size()) return 0;
    char32_t v = c & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return v;
}

tesseract::TessBaseAPI& recogniserFor(const std::string& lang) {
    thread_local std::map<std::string, Api> cache;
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
GrayImage padded(const GrayImage& source) {
    const int pad = 12;
    GrayImage img;
    img.width = source.width + 2 * pad;
    img.height = source.height + 2 * pad;
    img.scale = source.scale;
    img.originX = source.originX - pad / source.scale;
    img.originY = source.originY - pad / source.scale;
    img.px.assign(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height), 255);
    for (int y = 0; y < source.height; ++y)
        std::copy_n(source.px.begin() + static_cast<std::ptrdiff_t>(y) * source.width, source.width,
                    img.px.begin() + static_cast<std::ptrdiff_t>(y + pad) * img.width + pad);
    return img;
}

// The last character of a or the first of b is CJK: no blank between them
// when they stand close.
bool cjkSeam(const std::string& a, const std::string& b) {
    auto last = [](const std::string& s) {
        std::size_t i = s.size();
        while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
        return i > 0 ? decodeOne(s, i - 1) : char32_t{0};
    };
    return !a.empty() && !b.empty() && (isCjk(last(a)) || isCjk(decodeOne(b, 0)));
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
    GrayImage img = padded(source);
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

std::vector<OcrLine> ocrCell(const GrayImage& source, const OcrOptions& options, bool severalLines) {
    std::vector<OcrLine> out;
    if (source.empty()) return out;
    if (!validLanguageList(options.lang)) throw PdfError("OCR 语言设置无效：" + options.lang);
    GrayImage img = padded(source);
    if (options.denoise) despeckle(img);

    tesseract::TessBaseAPI& api =
        recognise(img, options.lang, severalLines ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_RAW_LINE);
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    double confSum = 0;
    int words = 0;
    double lastRight = 0;
    auto finishLine = [&] {
        if (!out.empty() && words > 0) out.back().confidence = confSum / words / 100.0;
        confSum = 0;
        words = 0;
    };
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!text || text[0] == 0) continue;
            int l, t, r, b;
            if (!it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) continue;
            std::string w = text.get();
            while (!w.empty() && std::isspace(static_cast<unsigned char>(w.back()))) w.pop_back();
            trimQuotes(w);
            if (w.empty() || onlyLines(w)) continue;
            fixCapitals(w);
            const Box box{img.originX + l / img.scale, img.originY + t / img.scale, img.originX + r / img.scale,
                          img.originY + b / img.scale};
            if (out.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                lastRight = box.x2;
                finishLine();
                out.push_back(OcrLine{w, box, 0});
            } else {
                OcrLine& line = out.back();
                // Chinese puts no blank next to a CJK character; tesseract
                // splits "8.8级" into two words all the same.
                const bool close = box.x1 - lastRight < 0.4 * box.height();
                if (!(close && cjkSeam(line.text, w))) line.text += ' ';
                line.text += w;
                lastRight = box.x2;
                line.box = Box{std::min(line.box.x1, box.x1), std::min(line.box.y1, box.y1),
                               std::max(line.box.x2, box.x2), std::max(line.box.y2, box.y2)};
            }
            confSum += std::clamp(static_cast<double>(it->Confidence(tesseract::RIL_WORD)), 0.0, 100.0);
            ++words;
        } while (it->Next(tesseract::RIL_WORD));
    }
    finishLine();
    api.Clear();
    return out;
}

}  // namespace kovela::pdf
