#include "pdf/png_store.h"

#include <poppler-image.h>
#include <poppler-page-renderer.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/atomic_file.h"
#include "pdf/pdf_document.h"
#include "pdf/page_image.h"

namespace kovela::pdf {

namespace fs = std::filesystem;

namespace {

// A page being rendered is written under this prefix and renamed once whole;
// such a file is never served.
constexpr std::string_view kRenderingPrefix = ".tmp_";

std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Names the rendering of one file version, page and scale.
std::string cacheName(const std::string& pdfPath, int page, double scale) {
    const fs::path p = pathFromUtf8(pdfPath);
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(p, ec);
    // A path that cannot be resolved is used as given; errors here do not throw, and a missing
    // file is reported when it is opened.
    if (ec) canonical = p;
    const auto size = fs::file_size(p, ec);
    const auto mtime = fs::last_write_time(p, ec).time_since_epoch().count();
    char scaleText[32];
    // Four decimals decide what counts as the same scale: 1.5 and 1.50001 share one image.
    std::snprintf(scaleText, sizeof scaleText, "%.4f", scale);
    // The line breaks keep neighbouring numbers apart: size 12 with time 3 must not read like size
    // 1 with time 23.
    const std::string key = pathToUtf8(canonical) + '\n' + std::to_string(size) + '\n' + std::to_string(mtime) + '\n' +
                            std::to_string(page) + '\n' + scaleText;
    char name[64];
    // The page is counted from 1 in the name, so page 0 ends in "_p1.png".
    std::snprintf(name, sizeof name, "%016llx_p%d.png", static_cast<unsigned long long>(fnv1a(key)), page + 1);
    return name;
}

}  // namespace

fs::path renderPagePng(const std::string& pdfPath, int page, double scale, const fs::path& renderDir) {
    if (!(scale >= kMinPreviewScale && scale <= kMaxPreviewScale)) throw PdfError("渲染缩放系数超出范围（0.1 到 8）");
    // A version of the file rendered before is answered without opening it
    // again (opening reads the whole document into memory).
    const fs::path target = renderDir / cacheName(pdfPath, page, scale);
    std::error_code ec;
    if (fs::is_regular_file(pathFromUtf8(pdfPath), ec) && fs::is_regular_file(target, ec) && fs::file_size(target, ec) > 0)
        return target;
    auto doc = openPdf(pdfPath);
    auto pg = openPage(*doc, page);

    const PageSize size = displayedSize(*pg);
    if (size.width * scale * size.height * scale > kMaxRenderPixels) throw PdfError("页面过大，无法按该缩放系数渲染");
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_rgb24);
    poppler::image img = renderer.render_page(pg.get(), 72.0 * scale, 72.0 * scale);
    if (!img.is_valid()) throw PdfError("页面渲染失败");

    fs::create_directories(renderDir, ec);
    if (ec) throw PdfError("无法创建渲染目录：" + pathToUtf8(renderDir));
    // Appears whole or not at all: a reader never sees a half-written PNG.
    static std::atomic<unsigned> counter{0};
    const fs::path temp =
        renderDir / (std::string(kRenderingPrefix) + std::to_string(counter++) + "_" + target.filename().string());
    if (!img.save(temp.string(), "png")) {
        fs::remove(temp, ec);
        throw PdfError("预览图写入失败");
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw PdfError("预览图写入失败");
    }
    return target;
}

std::optional<fs::path> renderedFile(const fs::path& renderDir, const std::string& requested) {
    if (requested.empty() || requested.find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    const fs::path root = fs::canonical(renderDir, ec);
    if (ec) return std::nullopt;
    const fs::path file = fs::canonical(pathFromUtf8(requested), ec);
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    if (file.parent_path() != root) return std::nullopt;  // rendered pages sit directly in the folder
    if (file.extension() != ".png" || file.filename().string().starts_with(kRenderingPrefix)) return std::nullopt;
    return file;
}

}  // namespace kovela::pdf
