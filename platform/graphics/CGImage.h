// CGImage: an immutable bitmap of 8-bit RGBA pixels.
//
// Images come from decoders (UIImage), from bitmap contexts (makeImage) or
// from raw pixels. Pixels are stored premultiplied, 32 bits each, in the
// byte order of a native 32-bit ARGB word; copyData() hands them out in that
// layout and pixelAt() reads one pixel back straight (not premultiplied),
// which is what tests and pixel checks want. Shared as Ref<CGImage>.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>

namespace zd {

// A pixel as 8-bit straight components.
struct RGBA8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const RGBA8&, const RGBA8&) = default;
};

enum class CGImageAlphaInfo { None = 0, PremultipliedLast = 1, PremultipliedFirst = 2 };

enum class CGColorRenderingIntent { Default = 0, AbsoluteColorimetric, RelativeColorimetric, Perceptual, Saturation };

namespace detail { struct ImageSurface; }

class CGImage : public Object {
public:
    // Straight RGBA bytes, 4 per pixel, rows `bytesPerRow` apart. `hasAlpha`
    // false ignores the fourth byte. nullptr for a zero or absurd size.
    static Ref<CGImage> createWithRGBA(size_t width, size_t height, const std::uint8_t* rgba, size_t bytesPerRow,
                                       bool hasAlpha = true);
    // The part of `image` inside `rect` (pixels), nullptr when they do not meet.
    static Ref<CGImage> createWithImageInRect(const Ref<CGImage>& image, CGRect rect);

    explicit CGImage(std::shared_ptr<detail::ImageSurface> surface);
    ~CGImage() override;

    size_t width() const;
    size_t height() const;
    size_t bitsPerComponent() const { return 8; }
    size_t bitsPerPixel() const { return 32; }
    size_t bytesPerRow() const;
    CGImageAlphaInfo alphaInfo() const;
    // The platform's bitmap info word: the alpha info with 32-bit little-endian order.
    std::uint32_t bitmapInfo() const;
    CGColorSpace colorSpace() const { return CGColorSpace::createDeviceRGB(); }
    bool shouldInterpolate() const { return true; }
    CGColorRenderingIntent renderingIntent() const { return CGColorRenderingIntent::Default; }

    // The pixel bytes as stored (premultiplied native ARGB words).
    Data copyData() const;
    // One pixel, straight; transparent black outside the image.
    RGBA8 pixelAt(size_t x, size_t y) const;

    const detail::ImageSurface& surface() const { return *surface_; }
    // Marks the pixels as carrying no transparency (decoders of opaque formats).
    void setOpaque(bool opaque) { opaque_ = opaque; }

private:
    std::shared_ptr<detail::ImageSurface> surface_;
    bool opaque_ = false;
};

} // namespace zd
