/*
 * Keeps the font, colour and alignment of chart strings, and measures and draws text with them.
 * Copies and decoded styles get their own colour, so they do not change with the style they came
 * from. Measuring and drawing look up the same font and wrap at words alike, which keeps a
 * measured size fit for the later drawing. Drawing sets its colours inside a saved graphics state
 * and makes the given context current for the string call.
 */
#include "charts/CHTextStyle.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHColor.h"
#include "charts/CHUtilities.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"

namespace zd {

namespace {
const bool registered = [] {
    NSCoder::registerClass("CHTextStyle", [](NSCoder& coder) -> Ref<Object> { return CHTextStyle::initWithCoder(coder); });
    // Archives of the mutable class carry its own name; the shared decoder yields an immutable
    // style, so this entry turns it back into a mutable one.
    NSCoder::registerClass("CHMutableTextStyle", [](NSCoder& coder) -> Ref<Object> {
        return CHTextStyle::initWithCoder(coder)->mutableCopy();
    });
    return true;
}();
} // namespace

CHTextStyle::CHTextStyle() : color_(CHColor::blackColor()) { (void)registered; }

// Takes a copy, so later changes to the caller's colour do not reach the style. Null is accepted
// and makes drawInRect draw nothing.
void CHMutableTextStyle::setColor(const Ref<CHColor>& color) { color_ = color ? color->copy() : nullptr; }

void CHTextStyle::copyInto(CHTextStyle& target) const {
    target.fontName_ = fontName_;
    target.fontSize_ = fontSize_;
    target.color_ = color_ ? color_->copy() : nullptr;
    target.textAlignment_ = textAlignment_;
}

Ref<CHTextStyle> CHTextStyle::copy() const {
    auto s = make<CHTextStyle>();
    copyInto(*s);
    return s;
}

Ref<CHMutableTextStyle> CHTextStyle::mutableCopy() const {
    auto s = make<CHMutableTextStyle>();
    copyInto(*s);
    return s;
}

// Colours are compared through CHColorsEqual, not by reference, since copyInto gives each copy its
// own colour object.
bool CHTextStyle::isEqual(const CHTextStyle* other) const {
    return other && fontName_ == other->fontName_ && fontSize_ == other->fontSize_ &&
           CHColorsEqual(color_, other->color_) && textAlignment_ == other->textAlignment_;
}

void CHTextStyle::encodeWithCoder(NSCoder& coder) const {
    coder.encodeValue(fontName_, "CHTextStyle.fontName");
    encodeCGFloat(coder, fontSize_, "CHTextStyle.fontSize");
    coder.encodeObject(color_, "CHTextStyle.color");
    coder.encodeInteger(textAlignment_, "CHTextStyle.textAlignment");
}

// Uses a mutable style for its setters, then returns an immutable copy. The keys must match those
// in encodeWithCoder.
Ref<CHTextStyle> CHTextStyle::initWithCoder(NSCoder& coder) {
    auto s = make<CHMutableTextStyle>();
    s->setFontName(std::string(coder.decodeValue("CHTextStyle.fontName").string()));
    s->setFontSize(decodeCGFloatForKey(coder, "CHTextStyle.fontSize"));
    s->setColor(coder.decodeObjectOfClass<CHColor>("CHTextStyle.color"));
    s->setTextAlignment(static_cast<int>(coder.decodeInteger("CHTextStyle.textAlignment")));
    return s->copy();
}

CGSize sizeWithTextStyle(std::string_view text, const CHTextStyle& style) {
    auto font = UIFont::fontWithName(style.fontName(), style.fontSize());
    return sizeWithFontConstrainedToSizeLineBreakMode(text, font, CGSizeMake(10000, 10000), UILineBreakMode::WordWrap);
}

void drawInRect(std::string_view text, CGRect rect, const CHTextStyle& style, const Ref<CGContext>& context) {
    // Returning before the save and the push keeps both paired with their undoing below.
    if (!style.color() || !style.color()->cgColor() || !context) return;
    context->saveGState();
    context->setStrokeColorWithColor(*style.color()->cgColor());
    context->setFillColorWithColor(*style.color()->cgColor());
    // The string drawing takes no context argument and draws into the current one, so the context
    // is pushed first.
    CHPushCGContext(context);
    auto font = UIFont::fontWithName(style.fontName(), style.fontSize());
    // Not a recursive call: the UIFont argument selects the string drawing overload.
    drawInRect(text, rect, font, UILineBreakMode::WordWrap, static_cast<UITextAlignment>(style.textAlignment()));
    context->restoreGState();
    CHPopCGContext();
}

} // namespace zd
