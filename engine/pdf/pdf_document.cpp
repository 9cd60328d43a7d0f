#include "pdf/pdf_document.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

#include "common/atomic_file.h"
#include "common/utf8_text.h"
#include "pdf/object_numbers.h"

namespace kovela::pdf {

namespace {

void silencePoppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A damaged file makes poppler print one line per problem; the reason
        // reaches the user through the record instead.
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    });
}

// The whole file, or nothing when it cannot be read to its end.
std::optional<poppler::byte_array> readWhole(const std::filesystem::path& file, std::uintmax_t size) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    poppler::byte_array data(static_cast<std::size_t>(size));
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
    return data;
}

std::unique_ptr<poppler::document> checked(std::unique_ptr<poppler::document> doc) {
    if (!doc) throw PdfError(kBrokenPdf);
    if (doc->is_locked()) throw PdfError(kEncryptedPdf);
    if (doc->pages() <= 0) throw PdfError(kBrokenPdf);
    return doc;
}

}  // namespace

std::unique_ptr<poppler::document> openPdf(const std::string& path, std::uintmax_t inMemoryLimit) {
    silencePoppler();
    const std::filesystem::path file = pathFromUtf8(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw PdfError(std::string(kMissingPdf) + "：" + path);
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size <= inMemoryLimit) {
        // Unreadable, or shrunk since the size was taken: it reads short.
        std::optional<poppler::byte_array> data = readWhole(file, size);
        if (!data) throw PdfError(kBrokenPdf);
        return openPdfData(std::move(*data));
    }
    return checked(std::unique_ptr<poppler::document>(poppler::document::load_from_file(path)));
}

std::unique_ptr<poppler::document> openPdfData(std::vector<char> bytes) {
    silencePoppler();
    if (!objectNumbersFitFile(std::string_view(bytes.data(), bytes.size()))) throw PdfError(kBrokenPdf);
    // On success the document takes the bytes over (it swaps them out of the array).
    return checked(std::unique_ptr<poppler::document>(poppler::document::load_from_data(&bytes)));
}

std::unique_ptr<poppler::page> openPage(const poppler::document& doc, int index) {
    if (index < 0 || index >= doc.pages())
        throw PdfError(std::string(kNoSuchPage) + "：第 " + std::to_string(index + 1) + " 页，共 " +
                       std::to_string(doc.pages()) + " 页");
    std::unique_ptr<poppler::page> page(doc.create_page(index));
    if (!page) throw PdfError(kBrokenPdf);
    return page;
}

PageSize displayedSize(const poppler::page& page) {
    poppler::rectf r = page.page_rect(poppler::crop_box);
    PageSize s{r.width(), r.height()};
    // Landscape and seascape pages are shown turned by a quarter.
    auto o = page.orientation();
    if (o == poppler::page::landscape || o == poppler::page::seascape) std::swap(s.width, s.height);
    return s;
}

// Done here rather than through ustring::to_utf8, which sets up an iconv
// converter on every call: a page has hundreds of words.
std::string utf8(const poppler::ustring& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace kovela::pdf
