/*
 * Finds a picture for a link in a style chain, paints it, and reports the room it needs. Both
 * draw() and addToSize() go through imageForContext(), which tries image() first and then the
 * context's delegate. The URL lookup is a single function shared by all styles, so installing it
 * also serves styles made earlier. Drawing passes on to the next link whether or not a picture was
 * found.
 */
#include "lattice/style/LTImageStyle.h"

#include "lattice/style/LTImageAdditions.h"
#include "lattice/style/LTShape.h"
#include "lattice/style/LTStyleContext.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace zd {

namespace {

// A static inside the function is built on first use, so the lookup can be installed during
// start-up whatever order other globals are initialised in.
LTImageStyle::ImageForURL& imageLookup() {
    static LTImageStyle::ImageForURL lookup;
    return lookup;
}

} // namespace

void LTImageStyle::setImageForURLLookup(ImageForURL lookup) { imageLookup() = std::move(lookup); }

Ref<UIImage> LTImageStyle::imageForURL(const std::string& url) {
    const ImageForURL& lookup = imageLookup();
    return lookup && !url.empty() ? lookup(url) : nullptr;
}

Ref<LTImageStyle> LTImageStyle::styleWithImageURL(std::string imageURL, Ref<LTStyle> next) {
    auto style = make<LTImageStyle>(std::move(next));
    style->setImageURL(std::move(imageURL));
    return style;
}

Ref<LTImageStyle> LTImageStyle::styleWithImageURL(std::string imageURL, Ref<UIImage> defaultImage, Ref<LTStyle> next) {
    auto style = styleWithImageURL(std::move(imageURL), std::move(next));
    style->setDefaultImage(std::move(defaultImage));
    return style;
}

Ref<LTImageStyle> LTImageStyle::styleWithImageURL(std::string imageURL, Ref<UIImage> defaultImage, int contentMode,
                                                  CGSize size, Ref<LTStyle> next) {
    auto style = styleWithImageURL(std::move(imageURL), std::move(defaultImage), std::move(next));
    style->setContentMode(contentMode);
    style->setSize(size);
    return style;
}

Ref<LTImageStyle> LTImageStyle::styleWithImage(Ref<UIImage> image, Ref<LTStyle> next) {
    auto style = make<LTImageStyle>(std::move(next));
    style->setImage(std::move(image));
    return style;
}

Ref<LTImageStyle> LTImageStyle::styleWithImage(Ref<UIImage> image, Ref<UIImage> defaultImage, Ref<LTStyle> next) {
    auto style = styleWithImage(std::move(image), std::move(next));
    style->setDefaultImage(std::move(defaultImage));
    return style;
}

Ref<LTImageStyle> LTImageStyle::styleWithImage(Ref<UIImage> image, Ref<UIImage> defaultImage, int contentMode,
                                               CGSize size, Ref<LTStyle> next) {
    auto style = styleWithImage(std::move(image), std::move(defaultImage), std::move(next));
    style->setContentMode(contentMode);
    style->setSize(size);
    return style;
}

Ref<UIImage> LTImageStyle::image() {
    // Only a hit is kept: a null answer leaves image_ empty and the next call asks again, so a
    // picture that arrives later is still found. Once image_ is set, the URL is no longer
    // consulted.
    if (!image_ && !imageURL_.empty() && imageLookup()) image_ = imageLookup()(imageURL_);
    return image_;
}

Ref<UIImage> LTImageStyle::imageForContext(LTStyleContext& context) {
    if (Ref<UIImage> own = image()) return own;
    if (Ref<LTStyleDelegate> delegate = context.delegate()) return delegate->imageForLayerWithStyle(*this);
    return nullptr;
}

void LTImageStyle::draw(LTStyleContext& context) {
    Ref<UIImage> picture = imageForContext(context);
    CGContext* c = UIGraphicsGetCurrentContext();
    if (picture && c) {
        const CGRect content = context.contentFrame();
        c->saveGState();
        context.shape()->addToPath(convertRect(*picture, content, contentMode_));
        c->clip();
        // Takes the content frame, not the placed rectangle, since the function does its own
        // placement.
        drawInRectContentMode(*picture, content, contentMode_);
        // Restored before drawNext() so that the clip does not reach the later links.
        c->restoreGState();
    }
    drawNext(context);
}

CGSize LTImageStyle::addToSize(CGSize size, LTStyleContext& context) {
    // An explicit size wins as soon as one side is non-zero: 40 by 0 adds 40 to the width and
    // nothing to the height, and no picture is looked up.
    if (size_.width != 0 || size_.height != 0) {
        size.width += size_.width;
        size.height += size_.height;
    } else if (contentMode_ > 2) {
        // Modes up to 2 scale the picture to the frame, so its own size counts only above them.
        if (Ref<UIImage> picture = imageForContext(context)) {
            const CGSize own = picture->size();
            size.width += own.width;
            size.height += own.height;
        }
    }
    return LTStyle::addToSize(size, context);
}

} // namespace zd
