/*
 * Shows an image, or its highlighted variant, placed in the view according to the content mode.
 * The setters request a redraw when what is shown may have changed, and drawRect asks
 * imageRectForBounds where the image goes.
 */
#include "platform/ui/UIImageView.h"

#include "platform/graphics/UIImage.h"

#include <algorithm>

namespace zd {

UIImageView::UIImageView() : UIImageView(CGRectZero) {}

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
    // Image views take no touches unless interaction is turned on afterwards.
    setUserInteractionEnabled(false);
    setOpaque(false);
}

// The frame takes the image's size at the origin; a null image gives an empty frame.
UIImageView::UIImageView(const Ref<UIImage>& image)
    : UIImageView(image ? CGRectMake(0, 0, image->size().width, image->size().height) : CGRectZero) {
    image_ = image;
}

void UIImageView::setImage(const Ref<UIImage>& image) {
    if (image == image_) return;
    image_ = image;
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(const Ref<UIImage>& image) {
    highlightedImage_ = image;
    // While not highlighted this image is not on show, so no redraw is needed.
    if (highlighted_) setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

// Measures the normal image even while highlighted, so highlighting does not change the fitting
// size.
CGSize UIImageView::sizeThatFits(CGSize) const { return image_ ? image_->size() : CGSizeZero; }

CGRect UIImageView::imageRectForBounds(CGRect b) const {
    const Ref<UIImage>& image = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!image) return CGRectZero;
    CGSize s = image->size();
    // An empty image has nothing to place, and its size would be a divisor below.
    if (s.width <= 0 || s.height <= 0) return CGRectZero;
    CGFloat w = b.size.width, h = b.size.height;
    // Places the image at its own size; one larger than the bounds gets negative offsets when
    // centred or aligned right or bottom.
    auto at = [&](CGFloat x, CGFloat y) { return CGRectMake(b.origin.x + x, b.origin.y + y, s.width, s.height); };
    switch (contentMode()) {
    case UIViewContentModeScaleToFill:
    case UIViewContentModeRedraw: return b;
    case UIViewContentModeScaleAspectFit:
    case UIViewContentModeScaleAspectFill: {
        CGFloat sx = w / s.width, sy = h / s.height;
        // A 100 by 50 image in 200 by 200 bounds has ratios 2 and 4. Fit takes 2, giving 200 by
        // 100 at (0, 50); fill takes 4, giving 400 by 200 at (-100, 0), past the sides.
        CGFloat scale = contentMode() == UIViewContentModeScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        CGFloat iw = s.width * scale, ih = s.height * scale;
        return CGRectMake(b.origin.x + (w - iw) / 2, b.origin.y + (h - ih) / 2, iw, ih);
    }
    case UIViewContentModeCenter: return at((w - s.width) / 2, (h - s.height) / 2);
    case UIViewContentModeTop: return at((w - s.width) / 2, 0);
    case UIViewContentModeBottom: return at((w - s.width) / 2, h - s.height);
    case UIViewContentModeLeft: return at(0, (h - s.height) / 2);
    case UIViewContentModeRight: return at(w - s.width, (h - s.height) / 2);
    case UIViewContentModeTopLeft: return at(0, 0);
    case UIViewContentModeTopRight: return at(w - s.width, 0);
    case UIViewContentModeBottomLeft: return at(0, h - s.height);
    case UIViewContentModeBottomRight: return at(w - s.width, h - s.height);
    }
    return b;
}

void UIImageView::drawRect(CGRect) {
    // Must choose the same image as imageRectForBounds, or one image would be drawn in a rectangle
    // measured for the other.
    const Ref<UIImage>& image = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!image) return;
    image->drawInRect(imageRectForBounds(bounds()));
}

} // namespace zd
