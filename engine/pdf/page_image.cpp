/*
 * Renders PDF pages through poppler into tightly packed grey images, and crops, cleans and
 * measures them. Scale and origin travel with the pixels: renderGray sets them and cropGray shifts
 * the origin, so a pixel still maps to the page as origin + pixel / scale. The clean-up passes
 * change an image in place, and they and inkShare call the same pixels ink, those below kInkBelow.
 */
#include "pdf/page_image.h"

#include <poppler-image.h>
#include <poppler-page-renderer.h>

#include <algorithm>
#include <cmath>

#include "pdf/pdf_document.h"

namespace kovela::pdf {

GrayImage cropGray(const GrayImage& img, int x1, int y1, int x2, int y2) {
    // The first corner is clamped before the second, which is then held at or beyond it. The size
    // so never turns negative, and a rectangle wholly outside gives an empty image.
    x1 = std::clamp(x1, 0, img.width);
    y1 = std::clamp(y1, 0, img.height);
    x2 = std::clamp(x2, x1, img.width);
    y2 = std::clamp(y2, y1, img.height);
    GrayImage out;
    out.width = x2 - x1;
    out.height = y2 - y1;
    out.scale = img.scale;
    out.originX = img.originX + x1 / img.scale;
    out.originY = img.originY + y1 / img.scale;
    out.px.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        std::copy_n(img.px.begin() + static_cast<std::ptrdiff_t>(y + y1) * img.width + x1, out.width,
                    out.px.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    return out;
}

GrayImage renderGray(const poppler::page& page, double scale, bool antialias, const Box* region) {
    // Written as !(scale > 0) so that NaN is refused as well.
    if (!(scale > 0) || !std::isfinite(scale)) throw PdfError("渲染缩放系数无效");
    const PageSize size = displayedSize(page);
    Box area{0, 0, size.width, size.height};
    if (region) {
        area = Box{std::max(0.0, region->x1), std::max(0.0, region->y1), std::min(size.width, region->x2),
                   std::min(size.height, region->y2)};
        // A region that misses the page is no error: the caller gets an empty image, before the
        // size check below would throw.
        if (area.width() <= 0 || area.height() <= 0) return GrayImage{0, 0, scale, area.x1, area.y1, {}};
    }
    const double w = std::ceil(area.width() * scale), h = std::ceil(area.height() * scale);
    // Checked in double before anything is rendered, so a huge product cannot overflow an int.
    if (w < 1 || h < 1 || w * h > kMaxRenderPixels) throw PdfError("页面过大，无法按该缩放系数渲染");

    poppler::page_renderer renderer;
    renderer.set_render_hints(antialias ? (poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing) : 0);
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_gray8);
    const double dpi = 72.0 * scale;
    poppler::image img = region ? renderer.render_page(&page, dpi, dpi, static_cast<int>(std::floor(area.x1 * scale)),
                                                        static_cast<int>(std::floor(area.y1 * scale)),
                                                        static_cast<int>(w), static_cast<int>(h))
                                : renderer.render_page(&page, dpi, dpi);
    if (!img.is_valid() || img.width() <= 0 || img.height() <= 0) throw PdfError("页面渲染失败");

    GrayImage out;
    out.width = img.width();
    out.height = img.height();
    out.scale = scale;
    // Rendering starts on a whole pixel, so the origin is that pixel's place, not the region's
    // edge: x1 = 10.3 at scale 4 is pixel 41, hence 10.25 points.
    out.originX = region ? std::floor(area.x1 * scale) / scale : 0;
    out.originY = region ? std::floor(area.y1 * scale) / scale : 0;
    out.px.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    const char* data = img.const_data();
    const int stride = img.bytes_per_row();
    // Poppler's rows may be padded to its stride; copying row by row drops the padding.
    for (int y = 0; y < out.height; ++y)
        std::copy_n(reinterpret_cast<const std::uint8_t*>(data + static_cast<std::ptrdiff_t>(y) * stride),
                    out.width, out.px.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    return out;
}

void despeckle(GrayImage& img) {
    if (img.width < 3 || img.height < 3) return;
    // Neighbours are counted in the untouched image and results go to a copy; erasing in place
    // would lower the counts of pixels visited later.
    std::vector<std::uint8_t> out(img.px);
    const int w = img.width;
    auto dark = [](std::uint8_t v) { return v < kInkBelow ? 1 : 0; };
    // The outermost pixels lack a full ring of neighbours and stay as they are.
    for (int y = 1; y + 1 < img.height; ++y) {
        const std::uint8_t* r0 = &img.px[static_cast<std::size_t>(y - 1) * w];
        const std::uint8_t* r1 = r0 + w;
        const std::uint8_t* r2 = r1 + w;
        std::uint8_t* o = &out[static_cast<std::size_t>(y) * w];
        for (int x = 1; x + 1 < w; ++x) {
            if (!dark(r1[x])) continue;
            int n = dark(r0[x - 1]) + dark(r0[x]) + dark(r0[x + 1]) + dark(r1[x - 1]) + dark(r1[x + 1]) +
                    dark(r2[x - 1]) + dark(r2[x]) + dark(r2[x + 1]);
            // Two dark pixels touching only each other count one each and both go; the middle of
            // three in a row counts two and stays.
            if (n <= 1) o[x] = 255;
        }
    }
    img.px.swap(out);
}

void denoise(GrayImage& img) {
    // Ink becomes 0 and the rest 255, so despeckle still finds the same pixels dark.
    for (auto& v : img.px) v = v < kInkBelow ? 0 : 255;
    despeckle(img);
}

double inkShare(const GrayImage& img) {
    if (img.px.empty()) return 0;
    std::size_t dark = std::count_if(img.px.begin(), img.px.end(), [](std::uint8_t v) { return v < kInkBelow; });
    return static_cast<double>(dark) / static_cast<double>(img.px.size());
}

}  // namespace kovela::pdf
