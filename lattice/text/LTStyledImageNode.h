// LTStyledImageNode: an image inside styled text, such as a smiley or a
// picture in a post.
//
// The node names its picture by URL; the text loads what the memory cache
// does not already hold (LTStyledText.h) and the node keeps the result.
// Until then the layout reserves width × height points (90 by default, 180
// on a tablet; 0 means the loaded image's own size). A post's images carry
// the post's seed and, when a thumbnail stands in for the picture, the
// full-size address, so that a tap can tell the post's screen which picture
// to show.
#pragma once

#include "lattice/text/LTStyledElement.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>

namespace zd {

class UIImage;

class LTStyledImageNode : public LTStyledElement {
public:
    // Prefix of the notification a tap posts; the seed follows it.
    static constexpr const char* ThumbnailClickedNotificationPrefix = "imageThumbnailClicked-";

    LTStyledImageNode() : LTStyledImageNode(std::string()) {}
    explicit LTStyledImageNode(std::string url);

    const std::string& URL() const { return url_; }
    // A new address also takes the memory cache's image for it, or none.
    void setURL(std::string url);
    const std::string& originalURL() const { return originalURL_; }
    void setOriginalURL(std::string url) { originalURL_ = std::move(url); }
    const Ref<UIImage>& image() const { return image_; }
    void setImage(Ref<UIImage> image) { image_ = std::move(image); }
    // Drawn while image() is missing.
    const Ref<UIImage>& defaultImage() const { return defaultImage_; }
    void setDefaultImage(Ref<UIImage> image) { defaultImage_ = std::move(image); }
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width) { width_ = width; }
    CGFloat height() const { return height_; }
    void setHeight(CGFloat height) { height_ = height; }
    std::uint32_t seed() const { return seed_; }
    void setSeed(std::uint32_t seed) { seed_ = seed; }

    // Posts "imageThumbnailClicked-<seed>" with the full-size address (else
    // the URL) as the notification's userInfo string; nothing without URL.
    void performDefaultAction() override;
    std::string description() const override { return "(" + url_ + ")"; }

protected:
    void appendOwnHTML(std::string& out) const override;

private:
    std::string url_, originalURL_;
    Ref<UIImage> image_, defaultImage_;
    CGFloat width_ = 0, height_ = 0;
    std::uint32_t seed_ = 0;
};

} // namespace zd
