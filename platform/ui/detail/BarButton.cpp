/*
 * Builds its face from the bar button item each time it is asked: title, style and image are read
 * afresh on every draw and measurement. The enabled state and the first frame are instead taken
 * once, in the constructor. A tap reaches pressed() through the control's own target list and from
 * there goes either to the back handler or to the item. preferredWidth() and drawRect() depend on
 * the same insets and the same order of content, so a change to one needs a matching change in the
 * other.
 */
#include "platform/ui/detail/BarButton.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd::detail {

namespace {
constexpr CGFloat kButtonHeight = 30;
constexpr CGFloat kPadding = 10;
constexpr CGFloat kBackArrow = 12;
constexpr CGFloat kGlyphWidth = 20;

Ref<UIFont> buttonFont() { return UIFont::boldSystemFontOfSize(12); }
} // namespace

BarButton::BarButton(const Ref<UIBarButtonItem>& item, Kind kind, bool inToolbar)
    : UIControl(CGRectZero), item_(item), kind_(kind), inToolbar_(inToolbar), tint_(CGColor::rgb(0.43, 0.52, 0.64)) {
    setOpaque(false);
    setAccessibilityLabel(kind == Kind::Back ? "Back" : item->label());
    setIsAccessibilityElement(true);
    setEnabled(item->isEnabled());
    // The closure holds a bare this, so the button takes no reference to itself.
    addTarget(UIAction([this](Object*) { pressed(); }), UIControlEventTouchUpInside);
    CGFloat width = preferredWidth();
    setFrame(CGRectMake(0, 0, width, kButtonHeight));
}

void BarButton::pressed() {
    if (kind_ == Kind::Back) {
        if (backAction_) backAction_();
        return;
    }
    item_->sendAction();
}

std::string BarButton::visibleText() const { return item_->buttonTitle(); }

CGFloat BarButton::preferredWidth() const {
    // A width set on the item is used as it stands, without padding or limits; zero or less means
    // measure the content. A back button ignores it.
    if (kind_ == Kind::Item && item_->width() > 0) return item_->width();
    std::string title = item_->buttonTitle();
    CGFloat content = 0;
    // Title first, then image, then glyph: drawRect() picks in the same order, so the width
    // belongs to what is drawn.
    if (!title.empty()) content = std::ceil(sizeWithFont(title, buttonFont()).width);
    else if (item_->image()) content = item_->image()->size().width;
    else content = kGlyphWidth;
    CGFloat width = content + 2 * kPadding;
    if (kind_ == Kind::Back) width += kBackArrow / 2;
    // A 20 wide image gives 20 + 20 = 40. A back title 100 wide gives 100 + 20 + 6 = 126 and is
    // held to 120.
    return std::clamp<CGFloat>(width, 32, kind_ == Kind::Back ? 120 : 160);
}

CGSize BarButton::sizeThatFits(CGSize) const { return CGSizeMake(preferredWidth(), kButtonHeight); }

void BarButton::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // The half unit inset puts the one unit outline wholly inside the bounds: at a height of 30
    // the path runs from 0.5 to 29.5 and the stroke covers 0 to 1 and 29 to 30.
    CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    bool plain = kind_ == Kind::Item && item_->style() == UIBarButtonItemStylePlain;
    bool bordered = !(plain && inToolbar_);
    CGColor base = kind_ == Kind::Item && item_->style() == UIBarButtonItemStyleDone ? CGColor::rgb(0.16, 0.35, 0.80)
                                                                                      : tint_;
    if (isHighlighted()) base = shade(base, -0.35);
    if (bordered) {
        c->saveGState();
        c->beginPath();
        if (kind_ == Kind::Back) {
            // The path starts at the arrow's tip, halfway down the left side, goes round the two
            // right corners, and closePath draws the lower slope back to the tip.
            CGFloat x0 = b.origin.x, y0 = b.origin.y, x1 = CGRectGetMaxX(b), y1 = CGRectGetMaxY(b), r = 5;
            c->moveToPoint(x0, CGRectGetMidY(b));
            c->addLineToPoint(x0 + kBackArrow, y0);
            c->addArcToPoint(x1, y0, x1, y1, r);
            c->addArcToPoint(x1, y1, x0, y1, r);
            c->addLineToPoint(x0 + kBackArrow, y1);
            c->closePath();
        } else {
            addRoundedRect(*c, b, 5);
        }
        // Copied before clip(), which uses up the current path; the stroke below needs it again.
        CGPath outline = c->copyPath();
        c->clip();
        fillVerticalGradient(*c, b, shade(base, 0.25), shade(base, -0.1));
        // Dropping the clip first matters: under it the outer half of the outline would be cut
        // off.
        c->restoreGState();
        c->saveGState();
        c->beginPath();
        c->addPath(outline);
        c->setStrokeColorWithColor(shade(base, -0.5));
        c->setLineWidth(1);
        c->strokePath();
        c->restoreGState();
    }
    CGColor ink = isEnabled() ? CGColor::gray(1) : CGColor::gray(1, 0.45);
    CGRect content = b;
    // Centres the content on the body rather than on body and arrow: a button 60 wide has its
    // content centre at 33 instead of 30.
    if (kind_ == Kind::Back) content = CGRectMake(b.origin.x + kBackArrow / 2, b.origin.y, b.size.width - kBackArrow / 2, b.size.height);
    std::string title = item_->buttonTitle();
    if (!title.empty()) {
        Ref<UIFont> font = buttonFont();
        CGFloat lineHeight = font->lineHeight();
        c->saveGState();
        c->setShadowWithColor(CGSizeMake(0, -1), 0, CGColor::gray(0, 0.5));
        c->setFillColorWithColor(ink);
        // The 4 unit margins are narrower than kPadding, which leaves a measured title 11 units to
        // spare, so it is cut only when a limit or a fixed item width made the button narrower.
        drawInRect(title, CGRectMake(content.origin.x + 4, CGRectGetMidY(content) - lineHeight / 2, content.size.width - 8, lineHeight),
                   font, UILineBreakMode::TailTruncation, UITextAlignment::Center);
        c->restoreGState();
    } else if (const Ref<UIImage>& image = item_->image()) {
        CGSize s = image->size();
        image->drawInRect(CGRectMake(std::floor(CGRectGetMidX(content) - s.width / 2),
                                     std::floor(CGRectGetMidY(content) - s.height / 2), s.width, s.height));
    } else if (item_->isSystemItem()) {
        CGRect glyph = CGRectMake(CGRectGetMidX(content) - 9, CGRectGetMidY(content) - 9, 18, 18);
        drawSystemGlyph(*c, item_->systemName(), glyph, ink);
    }
}

} // namespace zd::detail
