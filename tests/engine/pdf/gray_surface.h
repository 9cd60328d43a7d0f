#pragma once
// A cairo image surface drawn by the fixtures as the grey image OCR reads.

#include <cairo.h>

#include <cstddef>

#include "pdf/page_image.h"

namespace kovela::test {

// The surface's green channel (its xRGB pixels are grey) at `scale` pixels
// per point.
inline pdf::GrayImage grayOfSurface(cairo_surface_t* surface, double scale) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    pdf::GrayImage img;
    img.width = w;
    img.height = h;
    img.scale = scale;
    img.px.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.px[static_cast<std::size_t>(y * w + x)] = data[y * stride + 4 * x + 1];
    return img;
}

}  // namespace kovela::test
