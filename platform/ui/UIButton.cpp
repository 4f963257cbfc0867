/*
 * Keeps tables of titles, colours and images by control state and turns the current state into
 * what the button shows. Setters record a value and ask for a layout or a redraw; layoutSubviews
 * then copies the looked-up values into the label and image view, while drawRect paints
 * backgrounds and glyphs directly. titleSize and imageSize feed both the placement methods and
 * sizeThatFits. The image and title rectangles are worked out separately from the same block, so a
 * change to that calculation has to be made in both.
 */
#include "platform/ui/UIButton.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zd {

namespace {

constexpr CGFloat kGlyphSize = 18;
constexpr CGFloat kRoundedRectRadius = 9;

// These types draw their own mark in a fixed size; the constructor, sizeThatFits and drawRect
// branch on this test.
bool isGlyphType(UIButtonType type) {
    return type == UIButtonTypeDetailDisclosure || type == UIButtonTypeInfoLight || type == UIButtonTypeInfoDark ||
           type == UIButtonTypeContactAdd;
}

} // namespace

UIButton::UIButton(UIButtonType type) : UIControl(CGRectZero), type_(type) {
    // drawRect can leave parts of the bounds unpainted, such as the corners of a rounded
    // rectangle, so what lies behind must show through.
    setOpaque(false);
    titleLabel_ = make<UILabel>();
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setOpaque(false);
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(15));
    titleLabel_->setLineBreakMode(UILineBreakMode::MiddleTruncation);
    titleLabel_->setTextAlignment(UITextAlignment::Center);
    titleLabel_->setShadowOffset(CGSizeZero);
    imageView_ = make<UIImageView>();
    imageView_->setContentMode(UIViewContentModeCenter);
    addSubview(imageView_);
    addSubview(titleLabel_);
    // The rounded face is white normally and blue when highlighted, so its title needs a colour
    // for each. The other types set only the normal colour, which lookup also answers for the
    // remaining states.
    if (type == UIButtonTypeRoundedRect) {
        setTitleColor(UIColor::colorWithRed(0.196, 0.310, 0.522, 1), UIControlStateNormal);
        setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    } else {
        setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    }
    if (isGlyphType(type)) {
        // 18 + 4 gives a 22 by 22 frame, the same size that sizeThatFits answers for glyph types.
        setFrame(CGRectMake(0, 0, kGlyphSize + 4, kGlyphSize + 4));
        setShowsTouchWhenHighlighted(true);
    }
}

Ref<UIButton> UIButton::buttonWithType(UIButtonType type) { return make<UIButton>(type); }

// Finds the value for a state, treating an empty string or null reference as unset. Setting "" for
// the highlighted state therefore shows the normal title instead of none.
template <typename T> T UIButton::lookup(const std::map<unsigned, T>& values, UIControlState state) {
    if (auto it = values.find(state); it != values.end() && it->second != T{}) return it->second;
    // Combined states fall back on their parts, then on normal.
    for (unsigned part : {unsigned(UIControlStateDisabled), unsigned(UIControlStateHighlighted), unsigned(UIControlStateSelected)})
        if (state & part)
            if (auto it = values.find(part); it != values.end() && it->second != T{}) return it->second;
    if (auto it = values.find(UIControlStateNormal); it != values.end()) return it->second;
    return T{};
}

void UIButton::setTitle(const std::string& title, UIControlState state) {
    // The label is left alone here; layoutSubviews fetches the entry for whatever state holds when
    // it runs. Text set directly on the label is overwritten by that pass.
    titles_[state] = title;
    setNeedsLayout();
}
std::string UIButton::titleForState(UIControlState state) const { return lookup(titles_, state); }

void UIButton::setTitleColor(const Ref<UIColor>& color, UIControlState state) {
    titleColors_[state] = color;
    setNeedsLayout();
}
Ref<UIColor> UIButton::titleColorForState(UIControlState state) const { return lookup(titleColors_, state); }

void UIButton::setTitleShadowColor(const Ref<UIColor>& color, UIControlState state) {
    shadowColors_[state] = color;
    setNeedsLayout();
}
Ref<UIColor> UIButton::titleShadowColorForState(UIControlState state) const { return lookup(shadowColors_, state); }

void UIButton::setImage(const Ref<UIImage>& image, UIControlState state) {
    images_[state] = image;
    setNeedsLayout();
}
Ref<UIImage> UIButton::imageForState(UIControlState state) const { return lookup(images_, state); }

void UIButton::setBackgroundImage(const Ref<UIImage>& image, UIControlState state) {
    backgroundImages_[state] = image;
    // Backgrounds are painted by drawRect and do not affect subview frames, so this needs a
    // redraw, not a layout.
    setNeedsDisplay();
}
Ref<UIImage> UIButton::backgroundImageForState(UIControlState state) const { return lookup(backgroundImages_, state); }

Ref<UIFont> UIButton::font() const { return titleLabel_->font(); }

void UIButton::setFont(const Ref<UIFont>& font) {
    titleLabel_->setFont(font);
    setNeedsLayout();
}

void UIButton::setContentEdgeInsets(UIEdgeInsets insets) {
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}
void UIButton::setTitleEdgeInsets(UIEdgeInsets insets) {
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}
void UIButton::setImageEdgeInsets(UIEdgeInsets insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

std::string UIButton::visibleText() const { return currentTitle(); }

CGSize UIButton::titleSize() const {
    std::string title = currentTitle();
    if (title.empty()) return CGSizeZero;
    CGSize size = sizeWithFont(title, titleLabel_->font());
    // Rounding up keeps the label from being narrower than its text: a width of 50.2 becomes 51.
    return CGSizeMake(std::ceil(size.width), std::ceil(size.height));
}

CGSize UIButton::imageSize() const {
    Ref<UIImage> image = currentImage();
    return image ? image->size() : CGSizeZero;
}

CGRect UIButton::contentRectForBounds(CGRect b) const { return UIEdgeInsetsInsetRect(b, contentEdgeInsets_); }

namespace {
// Places a block of the given width and height in the content rectangle by
// the control's alignments.
CGRect placeBlock(CGRect content, CGSize block, UIControlContentHorizontalAlignment h,
                  UIControlContentVerticalAlignment v) {
    // Starts at the content's top left corner, which is already right for left and top alignment;
    // the other cases move or stretch the block.
    CGRect r{content.origin, block};
    switch (h) {
    case UIControlContentHorizontalAlignmentLeft: break;
    case UIControlContentHorizontalAlignmentRight: r.origin.x = CGRectGetMaxX(content) - block.width; break;
    case UIControlContentHorizontalAlignmentFill: r.size.width = content.size.width; break;
    // Rounding down keeps offsets whole: 35 points to spare shift the block by 17.
    default: r.origin.x += std::floor((content.size.width - block.width) / 2); break;
    }
    switch (v) {
    case UIControlContentVerticalAlignmentTop: break;
    case UIControlContentVerticalAlignmentBottom: r.origin.y = CGRectGetMaxY(content) - block.height; break;
    case UIControlContentVerticalAlignmentFill: r.size.height = content.size.height; break;
    // The callers limit the block's width but not its height, so a tall block hangs out on both
    // sides: height 40 in content of 30 starts 5 points above it.
    default: r.origin.y += std::floor((content.size.height - block.height) / 2); break;
    }
    return r;
}
} // namespace

// Centres the image vertically in a block that holds image and title side by side. With content
// 100 by 40 at the origin, an image 20 by 20, a title 50 by 18 and centred alignment, the block is
// 70 by 20 at (15, 10), and the image takes its left 20 points.
CGRect UIButton::imageRectForContentRect(CGRect content) const {
    CGSize image = imageSize(), title = titleSize();
    if (image == CGSizeZero) return CGRectMake(CGRectGetMidX(content), CGRectGetMidY(content), 0, 0);
    CGFloat total = std::min(image.width + title.width, content.size.width);
    CGRect block = placeBlock(content, CGSizeMake(total, std::max(image.height, title.height)),
                              contentHorizontalAlignment(), contentVerticalAlignment());
    CGRect r = CGRectMake(block.origin.x, block.origin.y + std::floor((block.size.height - image.height) / 2),
                          std::min(image.width, content.size.width), image.height);
    // Applied after placement, so these insets move or shrink the image alone; the title keeps its
    // place.
    return UIEdgeInsetsInsetRect(r, imageEdgeInsets_);
}

// Places the title to the right of the image in the same block. In the example above, the title
// starts at x 15 + 20 = 35 and y 10 + 1 = 11, and is 50 wide.
CGRect UIButton::titleRectForContentRect(CGRect content) const {
    CGSize image = imageSize(), title = titleSize();
    if (title == CGSizeZero) return CGRectMake(CGRectGetMidX(content), CGRectGetMidY(content), 0, 0);
    CGFloat imageWidth = std::min(image.width, content.size.width);
    // The image takes its width first and the title gets what is left: in content 100 wide, an
    // image of 20 cuts a title of 120 to 80.
    CGFloat titleWidth = std::min(title.width, content.size.width - imageWidth);
    CGRect block = placeBlock(content, CGSizeMake(imageWidth + titleWidth, std::max(image.height, title.height)),
                              contentHorizontalAlignment(), contentVerticalAlignment());
    // With fill alignment the block spans the content, and the title takes all the width beyond
    // the image, so the label's own text alignment decides where the words sit.
    CGRect r = CGRectMake(block.origin.x + imageWidth, block.origin.y + std::floor((block.size.height - title.height) / 2),
                          contentHorizontalAlignment() == UIControlContentHorizontalAlignmentFill
                              ? block.size.width - imageWidth
                              : titleWidth,
                          title.height);
    return UIEdgeInsetsInsetRect(r, titleEdgeInsets_);
}

// Refreshes text, colours, image and frames together from one reading of the state, so a state
// change shows in the subviews only once a layout pass has run.
void UIButton::layoutSubviews() {
    CGRect content = contentRectForBounds(bounds());
    UIControlState s = state();
    titleLabel_->setText(titleForState(s));
    titleLabel_->setTextColor(titleColorForState(s));
    Ref<UIColor> shadow = titleShadowColorForState(s);
    titleLabel_->setShadowColor(shadow);
    // Without a shadow colour the offset is zero. With one it is -1 vertically, or 1 while
    // highlighted if the shadow is set to reverse.
    titleLabel_->setShadowOffset(shadow ? CGSizeMake(0, reversesTitleShadow_ && isHighlighted() ? 1 : -1) : CGSizeZero);
    titleLabel_->setFrame(titleRectForContentRect(content));
    titleLabel_->setHidden(titleLabel_->text().empty());
    Ref<UIImage> image = imageForState(s);
    imageView_->setImage(image);
    imageView_->setFrame(imageRectForContentRect(content));
    imageView_->setHidden(!image);
    imageView_->setAlpha((!isEnabled() && adjustsImageWhenDisabled_) ? 0.5 : 1);
}

// Ignores the proposed size. A title 50 by 18, an image 20 by 20 and content insets of 10 at the
// sides and 5 above and below give 90 by 30; a background image 100 by 25 raises that to 100 by
// 30. Title and image edge insets are not counted.
CGSize UIButton::sizeThatFits(CGSize) const {
    if (isGlyphType(type_)) return CGSizeMake(kGlyphSize + 4, kGlyphSize + 4);
    CGSize title = titleSize(), image = imageSize();
    CGFloat w = title.width + image.width + contentEdgeInsets_.left + contentEdgeInsets_.right;
    CGFloat h = std::max(title.height, image.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom;
    if (Ref<UIImage> background = currentBackgroundImage()) {
        w = std::max(w, background->size().width);
        h = std::max(h, background->size().height);
    }
    return CGSizeMake(w, h);
}

// Relies on drawRect having checked that there is a current context. The circle keeps its fixed
// size and is centred in the rectangle, however large the button is.
void UIButton::drawGlyph(CGRect r) {
    CGContext* c = UIGraphicsGetCurrentContext();
    CGRect circle = CGRectMake(CGRectGetMidX(r) - kGlyphSize / 2, CGRectGetMidY(r) - kGlyphSize / 2, kGlyphSize, kGlyphSize);
    CGColor fill = type_ == UIButtonTypeInfoLight ? CGColor::gray(1) : CGColor::rgb(0.2, 0.45, 0.85);
    CGColor mark = type_ == UIButtonTypeInfoLight ? CGColor::gray(0.2) : CGColor::gray(1);
    if (isHighlighted()) fill = detail::shade(fill, -0.3);
    c->saveGState();
    c->setFillColorWithColor(fill);
    c->fillEllipseInRect(circle);
    c->setStrokeColorWithColor(mark);
    c->setFillColorWithColor(mark);
    c->setLineWidth(2.5);
    c->setLineCap(CGLineCap::Round);
    CGFloat cx = CGRectGetMidX(circle), cy = CGRectGetMidY(circle);
    c->beginPath();
    switch (type_) {
    case UIButtonTypeDetailDisclosure:
        // Three points make a chevron pointing right, its tip at cx + 2.5.
        c->moveToPoint(cx - 2, cy - 4.5);
        c->addLineToPoint(cx + 2.5, cy);
        c->addLineToPoint(cx - 2, cy + 4.5);
        c->strokePath();
        break;
    case UIButtonTypeContactAdd:
        c->moveToPoint(cx - 4.5, cy);
        c->addLineToPoint(cx + 4.5, cy);
        c->moveToPoint(cx, cy - 4.5);
        c->addLineToPoint(cx, cy + 4.5);
        c->strokePath();
        break;
    default:
        // Both info types share this mark: a dot from cy - 6 to cy - 3 and a stem from cy - 1.5 to
        // cy + 5.5, inside the circle's radius of 9.
        c->fillEllipseInRect(CGRectMake(cx - 1.5, cy - 6, 3, 3));
        c->fillRect(CGRectMake(cx - 1.25, cy - 1.5, 2.5, 7));
        break;
    }
    c->restoreGState();
}

void UIButton::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = backgroundRectForBounds(bounds());
    // Glyph types return here, so no background image or rounded face is painted for them.
    if (isGlyphType(type_)) {
        drawGlyph(b);
        return;
    }
    if (Ref<UIImage> background = currentBackgroundImage()) {
        background->drawInRect(b);
        // Darkens the background only when no highlighted one was registered, since such an image
        // already shows the pressed look by itself.
        if (isHighlighted() && adjustsImageWhenHighlighted_ && backgroundImages_.count(UIControlStateHighlighted) == 0) {
            c->saveGState();
            c->setFillColorWithColor(CGColor::gray(0, 0.3));
            c->fillRect(b);
            c->restoreGState();
        }
    } else if (type_ == UIButtonTypeRoundedRect) {
        // The outline is 1 point wide and centred on its path, so half a point of inset keeps it
        // within the bounds: its left edge covers 0 to 1, not -0.5 to 0.5.
        CGRect r = CGRectInset(b, 0.5, 0.5);
        if (isHighlighted()) {
            c->saveGState();
            c->beginPath();
            detail::addRoundedRect(*c, r, kRoundedRectRadius);
            // Confines the gradient to the rounded shape. The state is restored before the outline
            // is stroked, as this clip would cut off the outline's outer half.
            c->clip();
            detail::fillVerticalGradient(*c, r, CGColor::rgb(0.02, 0.55, 0.96), CGColor::rgb(0.02, 0.37, 0.90));
            c->restoreGState();
        } else {
            detail::fillRoundedRect(*c, r, kRoundedRectRadius, CGColor::gray(1));
        }
        detail::strokeRoundedRect(*c, r, kRoundedRectRadius, CGColor::gray(0.55), 1);
    }
    if (showsTouchWhenHighlighted_ && isHighlighted()) {
        c->saveGState();
        c->setFillColorWithColor(CGColor::gray(1, 0.5));
        // The negative inset makes the glow 4 points larger than the background on each side;
        // half-transparent white lets what is below show through.
        c->fillEllipseInRect(CGRectInset(b, -4, -4));
        c->restoreGState();
    }
}

} // namespace zd
