#include "pdf/pdf_document.h"

#include <filesystem>
#include <mutex>

#include "common/atomic_file.h"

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

}  // namespace

std::unique_ptr<poppler::document> openPdf(const std::string& path) {
    silencePoppler();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pathFromUtf8(path), ec)) throw PdfError(std::string(kMissingPdf) + "：" + path);
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
    if (!doc) throw PdfError(kBrokenPdf);
    if (doc->is_locked()) throw PdfError(kEncryptedPdf);
    if (doc->pages() <= 0) throw PdfError(kBrokenPdf);
    return doc;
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

std::string utf8(const poppler::ustring& s) {
    auto bytes = s.to_utf8();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace kovela::pdf
