// LTImageStyle: the link that draws an image in the content frame, clipped
// to the shape's outline round the placed image.
//
// The image is the one set on the style, else the one already loaded for
// its URL (kept from then on), else the one the chain's owner gives. URL
// images come from whatever cache the program installs with
// setImageForURLLookup(): the cached network loader fills it when it starts,
// and until then a URL finds nothing. The style never loads. defaultImage is
// never drawn by the style: image views and buttons show it while the image
// is missing.
#pragma once

#include "lattice/style/LTStyle.h"

#include <functional>

namespace zd {

class LTImageStyle : public LTStyle {
public:
    // Answers the image already loaded for a URL, or nullptr.
    using ImageForURL = std::function<Ref<UIImage>(const std::string& url)>;
    static void setImageForURLLookup(ImageForURL lookup);
    // What the installed lookup answers for the URL; nullptr without one.
    static Ref<UIImage> imageForURL(const std::string& url);

    using LTStyle::LTStyle;
    static Ref<LTImageStyle> styleWithImageURL(std::string imageURL, Ref<LTStyle> next);
    static Ref<LTImageStyle> styleWithImageURL(std::string imageURL, Ref<UIImage> defaultImage, Ref<LTStyle> next);
    static Ref<LTImageStyle> styleWithImageURL(std::string imageURL, Ref<UIImage> defaultImage, int contentMode,
                                               CGSize size, Ref<LTStyle> next);
    static Ref<LTImageStyle> styleWithImage(Ref<UIImage> image, Ref<LTStyle> next);
    static Ref<LTImageStyle> styleWithImage(Ref<UIImage> image, Ref<UIImage> defaultImage, Ref<LTStyle> next);
    static Ref<LTImageStyle> styleWithImage(Ref<UIImage> image, Ref<UIImage> defaultImage, int contentMode,
                                            CGSize size, Ref<LTStyle> next);

    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string url) { imageURL_ = std::move(url); }
    // The set image, else the one loaded for imageURL.
    Ref<UIImage> image();
    void setImage(Ref<UIImage> image) { image_ = std::move(image); }
    const Ref<UIImage>& defaultImage() const { return defaultImage_; }
    void setDefaultImage(Ref<UIImage> image) { defaultImage_ = std::move(image); }
    CGSize size() const { return size_; }
    void setSize(CGSize size) { size_ = size; }
    // A view content mode number (0 scale to fill, 1 aspect fit, ...).
    int contentMode() const { return contentMode_; }
    void setContentMode(int mode) { contentMode_ = mode; }

    // image(), else what the context's owner gives.
    Ref<UIImage> imageForContext(LTStyleContext& context);

    void draw(LTStyleContext& context) override;
    CGSize addToSize(CGSize size, LTStyleContext& context) override;

private:
    std::string imageURL_;
    Ref<UIImage> image_, defaultImage_;
    CGSize size_{};
    int contentMode_ = 0;
};

} // namespace zd
