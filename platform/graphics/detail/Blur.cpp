#include "platform/graphics/detail/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zd::detail {

namespace {

// One box pass of radius r over `count` values `stride` apart, within [lo, hi).
void boxPass(std::uint8_t* data, int lo, int hi, int stride, int r, std::vector<std::uint8_t>& scratch) {
    const int n = hi - lo;
    if (n <= 0 || r <= 0) return;
    scratch.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) scratch[i] = data[(lo + i) * stride];
    const int window = 2 * r + 1;
    int sum = 0;
    for (int i = -r; i <= r; ++i)
        if (i >= 0 && i < n) sum += scratch[i];
    for (int i = 0; i < n; ++i) {
        data[(lo + i) * stride] = static_cast<std::uint8_t>((sum + window / 2) / window);
        const int out = i - r, in = i + r + 1;
        if (out >= 0) sum -= scratch[out];
        if (in < n) sum += scratch[in];
    }
}

} // namespace

cairo_surface_t* blurredAlpha(cairo_surface_t* source, double sigma) {
    cairo_surface_flush(source);
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    const int srcStride = cairo_image_surface_get_stride(source);
    const unsigned char* src = cairo_image_surface_get_data(source);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(source, &dx, &dy);
    cairo_surface_set_device_offset(out, dx, dy);
    const int stride = cairo_image_surface_get_stride(out);
    unsigned char* dst = cairo_image_surface_get_data(out);

    int x1 = w, y1 = h, x2 = -1, y2 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(src + y * srcStride);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t a = static_cast<std::uint8_t>(row[x] >> 24);
            dst[y * stride + x] = a;
            if (a) {
                x1 = std::min(x1, x); x2 = std::max(x2, x);
                y1 = std::min(y1, y); y2 = std::max(y2, y);
            }
        }
    }
    if (x2 >= 0 && sigma >= 0.5) {
        // Three boxes of this radius approximate a Gaussian of sigma.
        const int r = std::max(1, static_cast<int>(std::lround(std::sqrt(sigma * sigma + 1) - 0.5)));
        const int reach = 3 * r;
        x1 = std::max(0, x1 - reach); x2 = std::min(w - 1, x2 + reach);
        y1 = std::max(0, y1 - reach); y2 = std::min(h - 1, y2 + reach);
        std::vector<std::uint8_t> scratch;
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = y1; y <= y2; ++y) boxPass(dst + y * stride, x1, x2 + 1, 1, r, scratch);
            for (int x = x1; x <= x2; ++x) boxPass(dst + x, y1, y2 + 1, stride, r, scratch);
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

} // namespace zd::detail
