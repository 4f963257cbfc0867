// CHImage: a bitmap with its pixel scale and tiling, the paint of image fills.
//
// The scale is pixels per point (2 for double-density artwork); drawing
// divides it out against the context's own scale, so an image keeps its
// size in points on any screen. A tiled image repeats over the rectangle it
// is drawn in, anchored at the context's origin or at the rectangle's.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <string>

namespace zd {

class CGContext;
class CGImage;

class CHImage : public Object, public NSCoding {
public:
    // Raise when scale is not above 0.
    static Ref<CHImage> imageWithCGImage(Ref<CGImage> image, CGFloat scale = 1.0);
    // Prefers "name@2x.png" on a screen of scale above 1 when that file
    // exists; nullptr when nothing could be loaded.
    static Ref<CHImage> imageForPNGFile(const std::string& path);
    static Ref<CHImage> initWithCoder(NSCoder& coder);

    CHImage() = default;
    CHImage(Ref<CGImage> image, CGFloat scale);

    const Ref<CGImage>& image() const { return image_; }
    void setImage(Ref<CGImage> image) { image_ = std::move(image); }
    CGFloat scale() const { return scale_; }
    void setScale(CGFloat scale);
    bool isTiled() const { return tiled_; }
    void setTiled(bool tiled) { tiled_ = tiled; }
    bool tileAnchoredToContext() const { return tileAnchoredToContext_; }
    void setTileAnchoredToContext(bool anchored) { tileAnchoredToContext_ = anchored; }

    void drawInRect(CGRect rect, CGContext& context) const;

    bool isEqual(const CHImage* other) const;
    std::uint32_t hash() const;
    Ref<CHImage> copy() const;

    std::string classForCoder() const override { return "CHImage"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    Ref<CGImage> image_;
    CGFloat scale_ = 1.0;
    bool tiled_ = false;
    bool tileAnchoredToContext_ = true;
};

} // namespace zd
