/*
 * Measures a string, sizes the layer to it and draws it inside the margins. A change of text,
 * style or shadow runs through sizeToFit, which takes the size from sizeThatFits and asks for
 * layout and display. Drawing insets the bounds by the same margins that sizing added, so the two
 * must stay in step. Decoding bypasses the setters and so keeps the archived size.
 */
#include "charts/CHTextLayer.h"

#include "charts/CHShadow.h"
#include "charts/CHTextStyle.h"
#include "platform/graphics/CGContext.h"
#include "charts/detail/CHCoding.h"

#include <cmath>

namespace zd {

namespace {

// The factory passes no text, so sizeToFit in the constructor returns before it measures anything.
const bool registered = detail::registerChartClass<CHTextLayer>("CHTextLayer", [] { return make<CHTextLayer>(std::nullopt); });

// Holds the one replacement measurer that all text layers share; while it is empty, the text
// style's own measure is used.
CHTextLayer::Measurer& measurer() {
    static CHTextLayer::Measurer custom;
    return custom;
}

} // namespace

// Layers that already exist keep their size until their next sizeToFit.
void CHTextLayer::setMeasurer(Measurer m) { measurer() = std::move(m); }

CGSize CHTextLayer::measureText(std::string_view text, const CHTextStyle& style) {
    return measurer() ? measurer()(text, style) : sizeWithTextStyle(text, style);
}

CHTextLayer::CHTextLayer(std::optional<std::string> text, Ref<CHTextStyle> style)
    : text_(std::move(text)), textStyle_(style ? std::move(style) : CHTextStyle::textStyle()) {
    (void)registered;
    // sizeToFit asks for display itself after it sets the bounds.
    setNeedsDisplayOnBoundsChange(false);
    sizeToFit();
}

void CHTextLayer::setText(std::optional<std::string> text) {
    // Strings are values here: an equal text is the same text.
    if (text == text_) return;
    text_ = std::move(text);
    sizeToFit();
}

void CHTextLayer::setTextStyle(const Ref<CHTextStyle>& style) {
    // Compares references, not contents: a style changed in place returns here, which is why
    // textStyleDidChange exists.
    if (style == textStyle_) return;
    textStyle_ = style;
    sizeToFit();
}

void CHTextLayer::setShadow(const Ref<CHShadow>& shadow) {
    if (shadow == this->shadow()) return;
    CHLayer::setShadow(shadow);
    sizeToFit();
}

CGSize CHTextLayer::margins() const {
    CGSize offset{};
    CGFloat blur = 0;
    if (const Ref<CHShadow>& s = shadow()) {
        offset = s->shadowOffset();
        blur = s->shadowBlurRadius();
    }
    // The absolute offset is added on both sides, so the text stays centred whichever way the
    // shadow falls. Offset (3, -2) with blur 4 gives margins of 3+4+1 = 8 and 2+4+1 = 7.
    return {std::fabs(offset.width) + blur + 1, std::fabs(offset.height) + blur + 1};
}

CGSize CHTextLayer::sizeThatFits() const {
    if (!text_) return CGSizeZero;
    CGSize measured{};
    if (textStyle_) measured = measurer() ? measurer()(*text_, *textStyle_) : sizeWithTextStyle(*text_, *textStyle_);
    CGSize m = margins();
    // With margins 8 and 7, a text of 40.3 by 14.2 becomes 56.3 by 28.2, rounded up to 57 by 29.
    // Without a style the measure is zero and the margins alone remain.
    return {std::ceil(measured.width + 2 * m.width), std::ceil(measured.height + 2 * m.height)};
}

void CHTextLayer::sizeToFit() {
    if (!text_) return;
    CGRect b = bounds();
    b.size = sizeThatFits();
    setBounds(b);
    setNeedsLayout();
    setNeedsDisplay();
}

void CHTextLayer::renderAsVectorInContext(CGContext& context) {
    if (isHidden()) return;
    CHLayer::renderAsVectorInContext(context);
    if (!text_ || !textStyle_) return;
    context.saveGState();
    // The text is set with y pointing down.
    context.translateCTM(0, bounds().size.height);
    // Together with the translation this maps y to height - y: in a layer 29 high, 7 lands at 22.
    context.scaleCTM(1, -1);
    CGSize m = margins();
    CGRect rect = CGRectInset(bounds(), m.width, m.height);
    drawInRect(*text_, rect, *textStyle_, context.self<CGContext>());
    context.restoreGState();
}

std::string CHTextLayer::description() const {
    return "<" + CHLayer::description() + " \"" + text_.value_or("") + "\">";
}


void CHTextLayer::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    coder.encodeObject(textStyle_, "CHTextLayer.textStyle");
    // A missing text writes no key; decoding then finds no string and resets the text.
    if (text_) coder.encodeValue(Value(*text_), "CHTextLayer.text");
}

void CHTextLayer::decodeProperties(NSCoder& coder) {
    // The archive keeps the size the layer had: no measuring here.
    CHLayer::decodeProperties(coder);
    textStyle_ = coder.decodeObjectOfClass<CHTextStyle>("CHTextLayer.textStyle");
    Value text = coder.decodeValue("CHTextLayer.text");
    if (text.isString()) text_ = std::string(text.string());
    else text_.reset();
}

} // namespace zd
