/*
 * Drawing and measuring both build a style context from a rectangle and the font and hand it to
 * the style, which can ask back for the string through textForLayerWithStyle. The setters request
 * a redraw only when the value really changes.
 */
#include "lattice/views/LTLabel.h"

#include "lattice/style/LTStyleContext.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/ui/UIAccessibility.h"

namespace zd {

LTLabel::LTLabel(CGRect frame) : LTView(frame) {
    setIsAccessibilityElement(true);
}

LTLabel::LTLabel(const std::string& text) : LTLabel() { setText(text); }

void LTLabel::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay();
}

const Ref<UIFont>& LTLabel::font() {
    if (!font_) font_ = LTSheet().font();
    return font_;
}

void LTLabel::setFont(const Ref<UIFont>& font) {
    if (font == font_) return;
    font_ = font;
    setNeedsDisplay();
}

UIAccessibilityTraits LTLabel::accessibilityTraits() const {
    return LTView::accessibilityTraits() | UIAccessibilityTraitStaticText;
}

std::optional<std::string> LTLabel::textForLayerWithStyle(LTStyle&) { return text_; }

void LTLabel::drawRect(CGRect) {
    if (!style()) return;
    auto context = makeStyleContext(bounds(), font());
    style()->draw(*context);
    // When no link of the chain has drawn the content, it is drawn here over the whole bounds.
    if (!context->didDrawContent()) drawContent(bounds());
}

CGSize LTLabel::sizeThatFits(CGSize size) const {
    if (!style()) return CGSizeZero;
    // font() may fetch and store the sheet's font on first use, hence the const_cast.
    auto context = makeStyleContext(CGRectMake(0, 0, size.width, size.height),
                                    const_cast<LTLabel*>(this)->font());
    return style()->addToSize(CGSizeZero, *context);
}

} // namespace zd
