/*
 * Draws and measures the delegate's text as one link of a style chain. Drawing asks the delegate
 * for text, places it in the content frame, then narrows that frame to what was drawn before the
 * next link runs. Measuring goes through the same font choice and the same sizeOfText(), so a
 * measured size and a drawn layout follow the same line rules. The context carries the frame, the
 * font and the drawn flag between links.
 */
#include "lattice/style/LTTextStyle.h"

#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTStyleContext.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zd {

namespace {

// Stands for "no limit" in either dimension when text is measured.
constexpr CGFloat kUnlimited = std::numeric_limits<float>::max();

// Modes outside 0 to 5 fall back to tail truncation, so a value such as 7 is not cast to an
// enumerator that does not exist.
UILineBreakMode lineBreak(int mode) {
    return mode >= 0 && mode <= 5 ? static_cast<UILineBreakMode>(mode) : UILineBreakMode::TailTruncation;
}

// Values outside 0 to 2 become left, matching rectForText(), which leaves x at 0 for them.
UITextAlignment alignment(int value) {
    return value >= 0 && value <= 2 ? static_cast<UITextAlignment>(value) : UITextAlignment::Left;
}

} // namespace

Ref<LTTextStyle> LTTextStyle::styleWithFont(Ref<UIFont> font, Ref<LTStyle> next) {
    auto style = make<LTTextStyle>(std::move(next));
    style->setFont(std::move(font));
    return style;
}

Ref<LTTextStyle> LTTextStyle::styleWithColor(Ref<UIColor> color, Ref<LTStyle> next) {
    auto style = make<LTTextStyle>(std::move(next));
    style->setColor(std::move(color));
    return style;
}

Ref<LTTextStyle> LTTextStyle::styleWithFont(Ref<UIFont> font, Ref<UIColor> color, Ref<LTStyle> next) {
    auto style = styleWithFont(std::move(font), std::move(next));
    style->setColor(std::move(color));
    return style;
}

Ref<LTTextStyle> LTTextStyle::styleWithFont(Ref<UIFont> font, Ref<UIColor> color, int textAlignment,
                                            Ref<LTStyle> next) {
    auto style = styleWithFont(std::move(font), std::move(color), std::move(next));
    style->setTextAlignment(textAlignment);
    return style;
}

Ref<LTTextStyle> LTTextStyle::styleWithFont(Ref<UIFont> font, Ref<UIColor> color, Ref<UIColor> shadowColor,
                                            CGSize shadowOffset, Ref<LTStyle> next) {
    auto style = styleWithFont(std::move(font), std::move(color), std::move(next));
    style->setShadowColor(std::move(shadowColor));
    style->setShadowOffset(shadowOffset);
    return style;
}

Ref<LTTextStyle> LTTextStyle::styleWithFont(Ref<UIFont> font, Ref<UIColor> color, CGFloat minimumFontSize,
                                            Ref<UIColor> shadowColor, CGSize shadowOffset, Ref<LTStyle> next) {
    auto style = styleWithFont(std::move(font), std::move(color), std::move(next));
    style->setMinimumFontSize(minimumFontSize);
    style->setShadowColor(std::move(shadowColor));
    style->setShadowOffset(shadowOffset);
    return style;
}

Ref<LTTextStyle> LTTextStyle::styleWithFont(Ref<UIFont> font, Ref<UIColor> color, CGFloat minimumFontSize,
                                            Ref<UIColor> shadowColor, CGSize shadowOffset, int textAlignment,
                                            int verticalAlignment, int lineBreakMode, int numberOfLines,
                                            Ref<LTStyle> next) {
    auto style = styleWithFont(std::move(font), std::move(color), minimumFontSize, std::move(shadowColor),
                               shadowOffset, std::move(next));
    style->setTextAlignment(textAlignment);
    style->setVerticalAlignment(verticalAlignment);
    style->setLineBreakMode(lineBreakMode);
    style->setNumberOfLines(numberOfLines);
    return style;
}

// The style's own font wins over the one an earlier link left in the context; the system font is
// the last resort.
Ref<UIFont> LTTextStyle::fontFor(LTStyleContext& context) const {
    if (font_) return font_;
    if (context.font()) return context.font();
    return UIFont::systemFontOfSize(UIFont::systemFontSize());
}

CGSize LTTextStyle::sizeOfText(std::string_view text, const Ref<UIFont>& font, CGSize size) const {
    // One-line text ignores the given size, so the result may be wider than the area.
    if (numberOfLines_ == 1) return sizeWithFont(text, font);
    CGSize measured =
        sizeWithFontConstrainedToSizeLineBreakMode(text, font, CGSizeMake(size.width, kUnlimited), lineBreak(lineBreakMode_));
    // The text is wrapped with no height limit and cut to the line limit afterwards. With a limit
    // of 3 and a line height of 18, text that wraps to 90 high is reported as 54. A limit of 0
    // leaves the height alone.
    if (numberOfLines_ > 0 && font) measured.height = std::min(measured.height, numberOfLines_ * ltLineHeight(*font));
    return measured;
}

CGRect LTTextStyle::rectForText(std::string_view text, CGSize size, const Ref<UIFont>& font) const {
    // Left and top needs no offset, so the whole area is returned without measuring; in this case
    // the size is the area's and not the text's.
    if (textAlignment_ == 0 && verticalAlignment_ == 1) return CGRectMake(0, 0, size.width, size.height);
    const CGSize t = sizeOfText(text, font, size);
    // Using the wider of area and text keeps x from going negative. Text 140 wide centred in an
    // area of 100 gives 70 - 70 = 0, so it starts at the left edge and runs over on the right.
    const CGFloat wide = std::max(size.width, t.width);
    CGFloat x = 0, y = 0;
    if (textAlignment_ == 2) x = wide - t.width;
    else if (textAlignment_ == 1) x = std::round(wide / 2 - t.width / 2);
    // Height has no such guard: text 30 high set to the bottom of an area 20 high gives y = -10
    // and starts above the area.
    if (verticalAlignment_ == 2) y = size.height - t.height;
    else if (verticalAlignment_ == 0) y = std::round(size.height / 2 - t.height / 2);
    return CGRectMake(x, y, t.width, t.height);
}

void LTTextStyle::drawText(std::string_view text, LTStyleContext& context) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // Paired with the restore at the end, so this link's shadow and fill colour do not reach the
    // links drawn after it.
    c->saveGState();
    const Ref<UIFont> font = fontFor(context);
    // Like every shadow here, a positive vertical offset falls downwards.
    if (shadowColor_) c->setShadowWithColor(shadowOffset_, 0, shadowColor_->CGColor());
    if (color_) c->setFillColorWithColor(color_->CGColor());
    const CGRect cf = context.contentFrame();
    const CGRect t = rectForText(text, cf.size, font);
    if (numberOfLines_ == 1) {
        CGFloat actual = 0;
        // A minimum of 0 means no shrinking: the font's own size becomes the lower bound.
        const CGFloat minimum = minimumFontSize_ == 0 ? font->pointSize() : minimumFontSize_;
        const CGSize drawn = drawAtPoint(text, CGPointMake(cf.origin.x + t.origin.x, cf.origin.y + t.origin.y),
                                         cf.size.width, font, minimum, &actual, lineBreak(lineBreakMode_),
                                         UIBaselineAdjustment::AlignCenters);
        context.setContentFrame(CGRectMake(t.origin.x, t.origin.y, drawn.width, drawn.height));
    } else {
        // rectForText() works relative to the area's corner, so the content frame's origin is
        // added before drawing.
        const CGRect placed = CGRectOffset(t, cf.origin.x, cf.origin.y);
        const CGSize drawn = drawInRect(text, placed, font, lineBreak(lineBreakMode_), alignment(textAlignment_));
        context.setContentFrame(CGRectMake(cf.origin.x, cf.origin.y, drawn.width, drawn.height));
    }
    c->restoreGState();
}

void LTTextStyle::draw(LTStyleContext& context) {
    // The context holds the delegate weakly; this reference keeps it alive through both calls
    // below.
    Ref<LTStyleDelegate> delegate = context.delegate();
    if (delegate) {
        // An empty string still counts as text and marks the content as drawn; only nullopt leaves
        // the flag untouched.
        if (std::optional<std::string> text = delegate->textForLayerWithStyle(*this)) {
            context.setDidDrawContent(true);
            drawText(*text, context);
        }
        // The delegate's own drawing is a fallback, asked for only when neither this link nor an
        // earlier one has drawn the content.
        if (!context.didDrawContent() && delegate->drawLayerWithStyle(context, *this)) context.setDidDrawContent(true);
    }
    drawNext(context);
}

CGSize LTTextStyle::addToSize(CGSize size, LTStyleContext& context) {
    if (Ref<LTStyleDelegate> delegate = context.delegate()) {
        if (std::optional<std::string> text = delegate->textForLayerWithStyle(*this)) {
            const Ref<UIFont> font = fontFor(context);
            const CGFloat width = context.contentFrame().size.width;
            // A content frame of width 0 means that no width was set, so the text is measured
            // unbounded instead of being wrapped into nothing.
            const CGSize limit{width != 0 ? width : kUnlimited,
                               numberOfLines_ != 0 ? numberOfLines_ * ltLineHeight(*font) : kUnlimited};
            const CGSize measured = sizeOfText(*text, font, limit);
            // The text is added to what earlier links asked for: 16 of width coming in and text 40
            // wide make 56.
            size.width += measured.width;
            size.height += measured.height;
        }
    }
    return LTStyle::addToSize(size, context);
}

} // namespace zd
