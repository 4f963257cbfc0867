/*
 * Builds images on cairo ARGB32 surfaces and reads them back. Incoming straight RGBA is multiplied
 * by alpha as it is packed into native words, and readPixel() divides it out again, so low-alpha
 * colours can come back slightly changed. Cropping copies pixels into a new surface. The opaque_
 * flag changes what alphaInfo() reports, not the stored words.
 */
#include "platform/graphics/CGImage.h"

#include "platform/graphics/detail/ImageSurface.h"

#include <cmath>
#include <cstring>

namespace zd {

namespace detail {

RGBA8 readPixel(cairo_surface_t* surface, size_t x, size_t y) {
    // Pending cairo drawing must reach memory before it is read directly.
    cairo_surface_flush(surface);
    const size_t w = size_t(cairo_image_surface_get_width(surface)), h = size_t(cairo_image_surface_get_height(surface));
    if (x >= w || y >= h) return {};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const std::uint32_t p =
        *reinterpret_cast<const std::uint32_t*>(data + y * size_t(cairo_image_surface_get_stride(surface)) + x * 4);
    const std::uint32_t a = p >> 24;
    // Zero alpha would divide by zero below.
    if (a == 0) return {};
    // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    auto straight = [a](std::uint32_t c) { return static_cast<std::uint8_t>((c * 255 + a / 2) / a); };
    return {straight((p >> 16) & 255), straight((p >> 8) & 255), straight(p & 255), static_cast<std::uint8_t>(a)};
}

} // namespace detail

namespace {
constexpr size_t kMaxDimension = 32767;  // cairo's limit
}

Ref<CGImage> CGImage::createWithRGBA(size_t width, size_t height, const std::uint8_t* rgba, size_t bytesPerRow,
                                     bool hasAlpha) {
    // The size limits come before the row check, so width * 4 cannot overflow and the int casts
    // below keep their value.
    if (!rgba || width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension ||
        bytesPerRow < width * 4)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(s);
    const size_t stride = size_t(cairo_image_surface_get_stride(s));
    for (size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = rgba + y * bytesPerRow;
        auto* out = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (size_t x = 0; x < width; ++x, in += 4) {
            const std::uint32_t a = hasAlpha ? in[3] : 255;
            // Rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
        }
    }
    // Cairo must be told about pixels written without it.
    cairo_surface_mark_dirty(s);
    auto image = make<CGImage>(std::make_shared<detail::ImageSurface>(s));
    image->opaque_ = !hasAlpha;
    return image;
}

Ref<CGImage> CGImage::createWithImageInRect(const Ref<CGImage>& image, CGRect rect) {
    if (!image) return nullptr;
    // Clipped first, then grown outward to whole pixels; the image edges are whole, so the result
    // stays inside. A rect from x 1.5 to 3.5 takes columns 1 to 3.
    rect = CGRectIntegral(CGRectIntersection(rect, CGRectMake(0, 0, CGFloat(image->width()), CGFloat(image->height()))));
    if (CGRectIsEmpty(rect)) return nullptr;
    const int x = int(rect.origin.x), y = int(rect.origin.y), w = int(rect.size.width), h = int(rect.size.height);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(s);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    // The negative offset puts the crop's first pixel at 0, 0.
    cairo_set_source_surface(c, image->surface().surface, -x, -y);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(s);
    auto part = make<CGImage>(std::make_shared<detail::ImageSurface>(s));
    part->opaque_ = image->opaque_;
    return part;
}

CGImage::CGImage(std::shared_ptr<detail::ImageSurface> surface) : surface_(std::move(surface)) {}
CGImage::~CGImage() = default;

size_t CGImage::width() const { return size_t(cairo_image_surface_get_width(surface_->surface)); }
size_t CGImage::height() const { return size_t(cairo_image_surface_get_height(surface_->surface)); }
size_t CGImage::bytesPerRow() const { return size_t(cairo_image_surface_get_stride(surface_->surface)); }

CGImageAlphaInfo CGImage::alphaInfo() const {
    return opaque_ ? CGImageAlphaInfo::None : CGImageAlphaInfo::PremultipliedFirst;
}

std::uint32_t CGImage::bitmapInfo() const {
    // With alpha the word is 8192 + 2 = 8194; opaque images give 8192.
    constexpr std::uint32_t byteOrder32Little = 2u << 12;
    return static_cast<std::uint32_t>(alphaInfo()) | byteOrder32Little;
}

Data CGImage::copyData() const {
    cairo_surface_flush(surface_->surface);
    const unsigned char* data = cairo_image_surface_get_data(surface_->surface);
    // Copies whole rows with any stride padding, so callers must step by bytesPerRow().
    return Data(data, data + bytesPerRow() * height());
}

RGBA8 CGImage::pixelAt(size_t x, size_t y) const { return detail::readPixel(surface_->surface, x, y); }

} // namespace zd
