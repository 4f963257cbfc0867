/*
 * Copies a surface's alpha into a new A8 surface and softens it with repeated box averages. The
 * copy also finds the box of non-zero alpha; that box, widened by the distance the blur can
 * spread, is the region the passes work on in place. A horizontal and a vertical pass alternate
 * three times, sharing scratch buffers, and each keeps a running sum, so its cost per pixel does
 * not grow with the radius.
 */
#include "platform/graphics/detail/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zd::detail {

namespace {

// Division by the window as a multiply and shift.
struct Divider {
    explicit Divider(int window) : factor((1u << 24) / std::uint32_t(window)) {}
    // Adding half of 1 << 24 rounds to nearest. The sum is at most 255 times the window, so the
    // product stays within 32 bits: for a window of 3, 765 * 5592405 plus the half still fits and
    // gives 255.
    std::uint8_t operator()(std::uint32_t sum) const { return std::uint8_t((sum * factor + (1u << 23)) >> 24); }
    std::uint32_t factor;
};

// One box pass of radius r along each row of the region.
void horizontalPass(std::uint8_t* data, int stride, int x1, int x2, int y1, int y2, int r,
                    std::vector<std::uint8_t>& row) {
    const int n = x2 - x1;
    const Divider divide(2 * r + 1);
    row.resize(size_t(n));
    for (int y = y1; y < y2; ++y) {
        std::uint8_t* line = data + y * stride + x1;
        // The row is overwritten as it is averaged, yet its old values must still leave the sum
        // later, so they are read from this copy.
        std::copy(line, line + n, row.begin());
        std::uint32_t sum = 0;
        // The window of pixel 0 has only its right half inside. Pixels outside the region count as
        // zero while the divisor stays 2r + 1, so edges fade.
        for (int i = 0; i <= r && i < n; ++i) sum += row[size_t(i)];
        for (int i = 0; i < n; ++i) {
            line[i] = divide(sum);
            // Slides the window from i - r..i + r to that of i + 1.
            if (i + r + 1 < n) sum += row[size_t(i + r + 1)];
            if (i - r >= 0) sum -= row[size_t(i - r)];
        }
    }
}

// One box pass of radius r down each column, sweeping whole rows so that
// memory is read in order.
void verticalPass(std::uint8_t* data, int stride, int x1, int x2, int y1, int y2, int r,
                  std::vector<std::uint8_t>& copy, std::vector<std::uint32_t>& sums) {
    const int w = x2 - x1, h = y2 - y1;
    const Divider divide(2 * r + 1);
    copy.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) std::copy_n(data + (y1 + y) * stride + x1, w, copy.begin() + std::ptrdiff_t(y) * w);
    // Clears what the previous pass left; there is one running sum per column.
    sums.assign(size_t(w), 0);
    for (int y = 0; y <= r && y < h; ++y)
        for (int x = 0; x < w; ++x) sums[size_t(x)] += copy[size_t(y) * size_t(w) + size_t(x)];
    for (int y = 0; y < h; ++y) {
        std::uint8_t* line = data + (y1 + y) * stride + x1;
        for (int x = 0; x < w; ++x) line[x] = divide(sums[size_t(x)]);
        if (y + r + 1 < h) {
            const std::uint8_t* in = copy.data() + size_t(y + r + 1) * size_t(w);
            for (int x = 0; x < w; ++x) sums[size_t(x)] += in[x];
        }
        if (y - r >= 0) {
            const std::uint8_t* out = copy.data() + size_t(y - r) * size_t(w);
            for (int x = 0; x < w; ++x) sums[size_t(x)] -= out[x];
        }
    }
}

} // namespace

cairo_surface_t* blurredAlpha(cairo_surface_t* source, double sigma, cairo_rectangle_int_t* reach) {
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

    // x2 stays -1 when no pixel has alpha, which later skips the blur and yields an empty box.
    int x1 = w, y1 = h, x2 = -1, y2 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(src + y * srcStride);
        for (int x = 0; x < w; ++x) {
            // ARGB32 pixels are native-endian words with alpha in the top byte.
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
        // Each pass spreads alpha by r pixels, so three spread it by 3r: 12 pixels for r = 4. This
        // local hides the parameter until the block ends.
        const int reach = 3 * r;
        x1 = std::max(0, x1 - reach); x2 = std::min(w - 1, x2 + reach);
        y1 = std::max(0, y1 - reach); y2 = std::min(h - 1, y2 + reach);
        std::vector<std::uint8_t> scratch;
        std::vector<std::uint32_t> sums;
        for (int pass = 0; pass < 3; ++pass) {
            // x2 and y2 are inclusive here, but the passes take exclusive ends.
            horizontalPass(dst, stride, x1, x2 + 1, y1, y2 + 1, r, scratch);
            verticalPass(dst, stride, x1, x2 + 1, y1, y2 + 1, r, scratch, sums);
        }
    }
    *reach = x2 >= 0 ? cairo_rectangle_int_t{x1, y1, x2 - x1 + 1, y2 - y1 + 1} : cairo_rectangle_int_t{0, 0, 0, 0};
    // Cairo must be told that the pixels were written directly, before it uses the surface.
    cairo_surface_mark_dirty(out);
    return out;
}

} // namespace zd::detail
