/*
 * Draws a button through the style chain of its current state and feeds that chain its title and
 * image. Setters write into one content object per state; readers take the current state's value
 * and fall back to the normal state's, separately for title, image and style. While drawing or
 * measuring, the button is the context's delegate, so the styles ask it for text and image. A
 * content loads its own image as the request's delegate, and on arrival stores it and marks the
 * button for redrawing. It holds a bare pointer to the button, so loads must be stopped before the
 * button goes.
 */
#include "lattice/controls/LTButton.h"

#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLResponse.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTImageAdditions.h"
#include "lattice/style/LTImageStyle.h"
#include "lattice/style/LTPartStyle.h"
#include "lattice/style/LTStyleContext.h"
#include "lattice/style/LTTextStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIAccessibility.h"

namespace zd {

// ---- LTButtonContent

LTButtonContent::~LTButtonContent() { stopLoading(); }

void LTButtonContent::setImageURL(const std::string& url) {
    // The address alone is not enough to skip the work: if an earlier load failed and there is no
    // image, setting the same address again starts a new load.
    if (image_ && url == imageURL_) return;
    // The old load has to go first, because reload does nothing while a request is held. The old
    // picture stays up until the new one arrives.
    stopLoading();
    imageURL_ = url;
    if (!imageURL_.empty()) {
        reload();
    } else {
        image_ = nullptr;
        button_->setNeedsDisplay();
    }
}

// Does nothing while a load is running or without an address. It does not look at the image
// already held, so callers decide whether a load is wanted. A cached picture is used at once and
// no request is made.
void LTButtonContent::reload() {
    if (request_ || imageURL_.empty()) return;
    if (Ref<UIImage> cached = LTURLCache::sharedCache()->imageForURL(imageURL_)) {
        image_ = std::move(cached);
        button_->setNeedsDisplay();
        return;
    }
    Ref<LTURLRequest> request = LTURLRequest::requestWithURL(imageURL_, self<LTButtonContent>());
    request->setResponse(make<LTURLImageResponse>());
    // Kept before sending, so that a second address before the load starts
    // cancels this one; a load the cache answers at once has ended (and
    // dropped it) by the time send returns.
    request_ = request;
    // Sent through the local reference, which keeps the request alive even if a callback clears
    // request_ before send returns.
    request->send();
}

void LTButtonContent::stopLoading() {
    if (!request_) return;
    // Dropped first, so that the cancel report finds nothing to clear.
    Ref<LTURLRequest> request = std::move(request_);
    request->cancel();
}

void LTButtonContent::requestDidStartLoad(LTURLRequest& request) { request_ = request.self<LTURLRequest>(); }

void LTButtonContent::requestDidFinishLoad(LTURLRequest& request) {
    // A response of another type leaves the earlier image in place; the load still counts as ended
    // and the button is redrawn.
    if (auto response = std::dynamic_pointer_cast<LTURLImageResponse>(request.response())) image_ = response->image();
    request_ = nullptr;
    button_->setNeedsDisplay();
}

// The address and any earlier image are kept, so nothing visible changes and no redraw is needed.
// With request_ empty, reload can try again.
void LTButtonContent::requestDidFailLoadWithError(LTURLRequest&, const Error&) { request_ = nullptr; }

void LTButtonContent::requestDidCancelLoad(LTURLRequest&) { request_ = nullptr; }

// ---- LTButton

LTButton::LTButton(CGRect frame) : UIControl(frame) {
    // A clear background leaves the look to the style chain, and the redraw mode has the button
    // drawn anew when its bounds change instead of stretching the old picture.
    setBackgroundColor(UIColor::clearColor());
    setContentMode(UIViewContentModeRedraw);
}

LTButton::~LTButton() {
    // The contents are shared references and could outlive the button. A load that finished
    // afterwards would call setNeedsDisplay through a dangling pointer.
    for (auto& [key, content] : content_) content->stopLoading();
}

Ref<LTButton> LTButton::buttonWithStyle(std::string_view selector) {
    Ref<LTButton> button = make<LTButton>();
    button->setStylesWithSelector(selector);
    return button;
}

Ref<LTButton> LTButton::buttonWithStyle(std::string_view selector, std::string title) {
    Ref<LTButton> button = make<LTButton>();
    button->setTitleForState(std::move(title), UIControlStateNormal);
    button->setStylesWithSelector(selector);
    return button;
}

// Several bits may be set, and the first match wins: highlighted and selected together give
// "highlighted". contentForCurrentState orders them differently, but it passes one state at a
// time, so its choice is not affected by the order here.
std::string_view LTButton::keyForState(UIControlState state) {
    if (state & UIControlStateHighlighted) return "highlighted";
    if (state & UIControlStateSelected) return "selected";
    if (state & UIControlStateDisabled) return "disabled";
    return "normal";
}

// Each of the four states is looked up by itself. A state for which the sheet gives no style is
// stored as null, which styleForCurrentState takes as a sign to use the normal style.
void LTButton::setStylesWithSelector(std::string_view selector) {
    Ref<LTStyleSheet> sheet = LTStyleSheet::globalStyleSheet();
    for (UIControlState state : {UIControlStateNormal, UIControlStateHighlighted, UIControlStateSelected,
                                 UIControlStateDisabled})
        setStyleForState(sheet->styleWithSelector(selector, state), state);
}

// Makes an empty content the first time a state is asked for, even by a getter, which is why the
// readers are not const. The map's transparent comparison lets the lookup run without building a
// string.
LTButtonContent& LTButton::contentForState(UIControlState state) {
    const std::string_view key = keyForState(state);
    auto found = content_.find(key);
    if (found == content_.end()) found = content_.emplace(std::string(key), make<LTButtonContent>(*this)).first;
    return *found->second;
}

// A button both selected and highlighted shows the selected content, and a disabled one that is
// selected does too, since the disabled content is the last resort.
LTButtonContent& LTButton::contentForCurrentState() {
    if (isSelected()) return contentForState(UIControlStateSelected);
    if (isHighlighted()) return contentForState(UIControlStateHighlighted);
    if (isEnabled()) return contentForState(UIControlStateNormal);
    return contentForState(UIControlStateDisabled);
}

std::optional<std::string> LTButton::titleForState(UIControlState state) { return contentForState(state).title(); }

void LTButton::setTitleForState(std::string title, UIControlState state) {
    contentForState(state).setTitle(std::move(title));
    setNeedsDisplay();
}

std::string LTButton::imageForState(UIControlState state) { return contentForState(state).imageURL(); }

void LTButton::setImageForState(const std::string& url, UIControlState state) {
    // No redraw is asked for here: the content does that itself when the picture comes from the
    // cache, arrives later or is cleared.
    contentForState(state).setImageURL(url);
}

void LTButton::setRawImageForState(Ref<UIImage> image, UIControlState state) {
    contentForState(state).setImage(std::move(image));
    // Unlike setImageURL, the content's setImage only stores the picture, so the redraw has to be
    // marked here.
    setNeedsDisplay();
}

Ref<LTStyle> LTButton::styleForState(UIControlState state) { return contentForState(state).style(); }

void LTButton::setStyleForState(Ref<LTStyle> style, UIControlState state) {
    contentForState(state).setStyle(std::move(style));
    setNeedsDisplay();
}

// Falls back to the system font when the global sheet is not an LTDefaultStyleSheet or has no
// button font, so the result is filled in before it is returned.
const Ref<UIFont>& LTButton::font() {
    if (!font_)
        if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
            font_ = sheet->buttonFont();
    if (!font_) font_ = UIFont::systemFontOfSize(UIFont::buttonFontSize());
    return font_;
}

void LTButton::setFont(Ref<UIFont> font) {
    // Compares references, not font attributes. Passing null drops the kept font, and the next
    // call to font() looks it up again.
    if (font == font_) return;
    font_ = std::move(font);
    setNeedsDisplay();
}

std::optional<std::string> LTButton::titleForCurrentState() {
    std::optional<std::string> title = contentForCurrentState().title();
    // An empty string still counts as a title, so a state given "" shows no text instead of the
    // normal state's.
    return title ? title : contentForState(UIControlStateNormal).title();
}

Ref<UIImage> LTButton::imageForCurrentState() {
    Ref<UIImage> image = contentForCurrentState().image();
    return image ? image : contentForState(UIControlStateNormal).image();
}

Ref<LTStyle> LTButton::styleForCurrentState() {
    Ref<LTStyle> style = contentForCurrentState().style();
    return style ? style : contentForState(UIControlStateNormal).style();
}

// A font kept on the button comes first, then the font of the first text style in the current
// chain, and only then the sheet or system font.
Ref<UIFont> LTButton::fontForCurrentState() {
    if (font_) return font_;
    if (Ref<LTStyle> style = styleForCurrentState())
        if (Ref<LTTextStyle> text = style->firstStyleOfClass<LTTextStyle>())
            if (text->font()) return text->font();
    return font();
}

void LTButton::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    // The state decides which content is drawn, so a change of state needs a redraw, here and in
    // the two setters below.
    setNeedsDisplay();
}

void LTButton::setSelected(bool selected) {
    UIControl::setSelected(selected);
    setNeedsDisplay();
}

void LTButton::setEnabled(bool enabled) {
    UIControl::setEnabled(enabled);
    setNeedsDisplay();
}

CGSize LTButton::sizeThatFits(CGSize size) const {
    // Asking for content makes it; the button's look does not change.
    LTButton& self = const_cast<LTButton&>(*this);
    Ref<LTStyle> style = self.styleForCurrentState();
    // Without a style there is nothing to measure and the offered size is returned as it came.
    // With one, the offered size is ignored and the chain builds its size up from zero.
    if (!style) return size;
    LTStyleContext context;
    context.setDelegate(self.self<LTButton>());
    context.setFont(self.fontForCurrentState());
    return style->addToSize(CGSizeZero, context);
}

// Draws in two passes: the whole chain with a content frame that leaves room for the image, then
// the "image" part by itself. Without a style nothing is drawn.
void LTButton::drawRect(CGRect) {
    Ref<LTStyle> style = styleForCurrentState();
    if (!style) return;
    LTStyleContext context;
    context.setDelegate(self<LTButton>());
    CGRect textFrame = bounds();
    Ref<LTPartStyle> imagePart = style->styleForPart("image");
    Ref<LTBoxStyle> box;
    CGSize imageSize = CGSizeZero;
    if (imagePart && imagePart->style()) {
        box = imagePart->style()->firstStyleOfClass<LTBoxStyle>();
        imageSize = imagePart->style()->addToSize(CGSizeZero, context);
        const UIEdgeInsets margin = box ? box->margin() : UIEdgeInsets{};
        if (isVertical_) {
            const CGFloat taken = imageSize.height + margin.top + margin.bottom;
            textFrame.origin.y += taken;
            textFrame.size.height -= taken;
        } else {
            // In bounds 100 wide, an image 20 wide with a right margin of 5 takes 25, so the text
            // starts at 25 and has 75 left. In the vertical case both the top and bottom margins
            // count: 30 high with margins 4 and 6 takes 40.
            const CGFloat taken = imageSize.width + margin.right;
            textFrame.origin.x += taken;
            textFrame.size.width -= taken;
        }
    }
    context.setFrame(bounds());
    context.setContentFrame(textFrame);
    context.setFont(fontForCurrentState());
    style->draw(context);

    if (imagePart && imagePart->style()) {
        const UIEdgeInsets margin = box ? box->margin() : UIEdgeInsets{};
        // Read after the chain has drawn, so it holds whatever content frame the chain left in the
        // context. The vertical layout sets it aside and starts from the full bounds.
        CGRect imageFrame = context.contentFrame();
        if (isVertical_)
            imageFrame = bounds();
        else
            imageFrame.size = imageSize;
        imageFrame.origin.x += margin.left;
        imageFrame.origin.y += margin.top;
        context.setFrame(imageFrame);
        context.setContentFrame(imageFrame);
        // Cleared so that a shape left by the button's own chain does not carry over into the
        // image part.
        context.setShape(nullptr);
        imagePart->drawPart(context);
    }
}

// Gives an empty rectangle when the style, its image part or the picture itself is absent.
// Otherwise it builds the area for the image and fits the picture into it by the image style's
// content mode. In a horizontal button, margins of 4 left and 6 top with a measured size of 20 by
// 20 give an area at (4, 6) of that size.
CGRect LTButton::rectForImage() {
    Ref<LTStyle> style = styleForCurrentState();
    Ref<LTPartStyle> imagePart = style ? style->styleForPart("image") : nullptr;
    Ref<UIImage> image = imageForCurrentState();
    if (!imagePart || !imagePart->style() || !image) return CGRectZero;
    Ref<LTBoxStyle> box = imagePart->style()->firstStyleOfClass<LTBoxStyle>();
    const UIEdgeInsets margin = box ? box->margin() : UIEdgeInsets{};
    CGRect rect;
    if (isVertical_) {
        rect = CGRectOffset(bounds(), margin.left, margin.top);
    } else {
        LTStyleContext context;
        context.setDelegate(self<LTButton>());
        const CGSize size = imagePart->style()->addToSize(CGSizeZero, context);
        rect = CGRectMake(margin.left, margin.top, size.width, size.height);
    }
    Ref<LTImageStyle> imageStyle = imagePart->style()->firstStyleOfClass<LTImageStyle>();
    return convertRect(*image, rect, imageStyle ? imageStyle->contentMode() : UIViewContentModeScaleToFill);
}

// Acts on the current state's own content, without the fallback to the normal state. Resuming
// loads only if no picture is held, so one already shown is not fetched again.
void LTButton::suspendLoadingImages(bool suspended) {
    LTButtonContent& content = contentForCurrentState();
    if (suspended)
        content.stopLoading();
    else if (!content.image())
        content.reload();
}

// The style that asks is ignored, so all text layers in a chain get the same title; the image
// below works alike.
std::optional<std::string> LTButton::textForLayerWithStyle(LTStyle&) { return titleForCurrentState(); }

Ref<UIImage> LTButton::imageForLayerWithStyle(LTStyle&) { return imageForCurrentState(); }

std::string LTButton::accessibilityLabel() const {
    return const_cast<LTButton&>(*this).titleForCurrentState().value_or(std::string());
}

UIAccessibilityTraits LTButton::accessibilityTraits() const {
    return UIControl::accessibilityTraits() | UIAccessibilityTraitButton;
}

} // namespace zd
