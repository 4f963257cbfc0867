/*
 * Wraps a platform image together with a scale and tiling flags, and draws, compares, hashes,
 * copies and archives the whole. Images come from a CGImage, a PNG file or an archive, and the
 * pixels may be absent: drawing then does nothing and the hash is 0. Copies share the same
 * platform image but carry their own scale and flags.
 */
#include "charts/CHImage.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHExceptions.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace zd {

namespace {

// The comma expression exists for its side effect: initialising the constant registers the decoder
// under the class name, and the value is just true.
const bool registered = (NSCoder::registerClass("CHImage", [](NSCoder& coder) -> Ref<Object> {
                             return CHImage::initWithCoder(coder);
                         }),
                         true);

Ref<CGImage> loadPNG(const std::string& path) {
    // With the error code passed in, a path that can't be examined yields null instead of an
    // exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    auto image = UIImage::decodeFile(path, nullptr);
    return image ? image->CGImage() : nullptr;
}

} // namespace

CHImage::CHImage(Ref<CGImage> image, CGFloat scale) {
    (void)registered;
    // The scale is a divisor in drawInRect, so zero must not get in; a NaN fails this test as
    // well.
    CHParameterAssertText(scale > 0.0, "newScale > 0.0");
    image_ = std::move(image);
    scale_ = scale;
}

Ref<CHImage> CHImage::imageWithCGImage(Ref<CGImage> image, CGFloat scale) { return make<CHImage>(std::move(image), scale); }

Ref<CHImage> CHImage::imageForPNGFile(const std::string& path) {
    CGFloat screenScale = UIGraphicsMainScreenScale();
    // The length test keeps size() - 4 from wrapping around on short paths.
    if (screenScale > 1.0 && path.size() >= 4) {
        std::string ending = path.substr(path.size() - 4);
        std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ending == ".png") {
            if (auto image = loadPNG(path.substr(0, path.size() - 4) + "@2x.png"))
                return make<CHImage>(std::move(image), screenScale);
        }
    }
    auto image = loadPNG(path);
    return image ? make<CHImage>(std::move(image), 1.0) : nullptr;
}

void CHImage::setScale(CGFloat scale) {
    CHParameterAssertText(scale > 0.0, "newScale > 0.0");
    scale_ = scale;
}

void CHImage::drawInRect(CGRect rect, CGContext& context) const {
    if (!image_) return;
    CGFloat contextScale = 1.0;
    // A rect of zero height would divide by zero, so the context scale then stays at 1.0.
    if (rect.size.height != 0)
        contextScale = std::fabs(context.convertSizeToDeviceSpace(CGSizeMake(0, rect.size.height)).height) / std::fabs(rect.size.height);
    CGFloat f = contextScale / scale_;
    context.saveGState();
    if (tiled_) {
        context.clipToRect(rect);
        // Unless tiles are anchored to the context, the pattern starts at the rect's origin. The
        // shift comes before the scaling, so it is measured in the caller's units.
        if (!tileAnchoredToContext_) context.translateCTM(rect.origin.x, rect.origin.y);
        context.scaleCTM(f, f);
        context.drawTiledImage(CGRectMake(0, 0, CGFloat(image_->width()), CGFloat(image_->height())), *image_);
    } else {
        context.scaleCTM(f, f);
        context.drawImage(rect, *image_);
    }
    context.restoreGState();
}

bool CHImage::isEqual(const CHImage* other) const {
    if (other == this) return true;
    if (!other) return false;
    if (scale_ != other->scale_ || tiled_ != other->tiled_ || tileAnchoredToContext_ != other->tileAnchoredToContext_)
        return false;
    // Two images without pixels are equal once scale and flags match; one with and one without are
    // not.
    if (!image_ || !other->image_) return !image_ && !other->image_;
    const CGImage &a = *image_, &b = *other->image_;
    if (a.width() != b.width() || a.height() != b.height() || a.bitsPerComponent() != b.bitsPerComponent() ||
        a.bitsPerPixel() != b.bitsPerPixel() || a.bytesPerRow() != b.bytesPerRow() || a.bitmapInfo() != b.bitmapInfo() ||
        a.shouldInterpolate() != b.shouldInterpolate() || a.renderingIntent() != b.renderingIntent() ||
        !(a.colorSpace() == b.colorSpace()))
        return false;
    // Copying the pixel data is the costly step, so it comes last, after the cheap properties have
    // agreed.
    return a.copyData() == b.copyData();
}

// Uses only values that isEqual compares too, so equal images hash alike; the tiling flags are
// left out, and images differing only there collide. For 100 by 50 pixels, 8 bits per component,
// 32 per pixel, 400 bytes per row, bitmap info 1 and interpolation on, the sum is 5000 + 8 + 32 +
// 400 + 1 + 1 = 5442.
std::uint32_t CHImage::hash() const {
    if (!image_) return 0;
    const CGImage& i = *image_;
    std::uint32_t sum = static_cast<std::uint32_t>(i.width() * i.height() + i.bitsPerComponent() + i.bitsPerPixel() +
                                                   i.bytesPerRow() + i.bitmapInfo() + (i.shouldInterpolate() ? 1 : 0));
    float total = static_cast<float>(sum) + static_cast<float>(static_cast<int>(i.renderingIntent())) * float(scale_);
    return static_cast<std::uint32_t>(total);
}

Ref<CHImage> CHImage::copy() const {
    auto c = make<CHImage>();
    c->image_ = image_;  // platform images are immutable: sharing is a copy
    c->scale_ = scale_;
    c->tiled_ = tiled_;
    c->tileAnchoredToContext_ = tileAnchoredToContext_;
    return c;
}

void CHImage::encodeWithCoder(NSCoder& coder) const {
    // Without pixels the image key is left out of the archive altogether.
    if (image_) encodeCGImage(coder, *image_, "CHImage.image");
    encodeCGFloat(coder, scale_, "CHImage.scale");
    coder.encodeBool(tiled_, "CHImage.tiled");
    coder.encodeBool(tileAnchoredToContext_, "CHImage.tileAnchoredToContext");
}

Ref<CHImage> CHImage::initWithCoder(NSCoder& coder) {
    auto image = make<CHImage>();
    image->image_ = newCGImageDecodeForKey(coder, "CHImage.image");
    image->scale_ = decodeCGFloatForKey(coder, "CHImage.scale");
    image->tiled_ = coder.decodeBool("CHImage.tiled");
    image->tileAnchoredToContext_ = coder.decodeBool("CHImage.tileAnchoredToContext");
    return image;
}

} // namespace zd
