/*
 * Builds and runs a modal alert panel: a scrolling title and message above a set of buttons,
 * hosted in a popup window. The setters only store text until the alert is visible; show() then
 * creates the child views, and a later change to the texts or buttons rebuilds them. Sizing and
 * layout share one routine, run first to measure and then to apply, so both agree on the height. A
 * tap goes through the click step into dismissal, and two flags, visible and dismissing, keep
 * either from running twice. A static list holds a strong reference to each alert until its
 * dismissal completes.
 */
#include "platform/ui/UIAlertView.h"

#include "platform/graphics/TextBoundaries.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/detail/Drawing.h"
#include "platform/ui/detail/PanelButton.h"
#include "platform/ui/detail/PopupWindow.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

// With these values the inner width is 284 - 2 * 12 = 260, and two buttons side by side get (260 -
// 8) / 2 = 126 each.
constexpr CGFloat kWidth = 284;
constexpr CGFloat kPadding = 12;
constexpr CGFloat kButtonHeight = 43;
constexpr CGFloat kButtonGap = 8;
// What an alert leaves of the screen above and below itself.
constexpr CGFloat kScreenMargin = 10;

// Each entry is a strong reference, so an alert the caller has let go of lives on while it is
// listed. New alerts are appended, which makes the last entry the topmost one.
std::vector<Ref<UIAlertView>>& shownAlerts() {
    static std::vector<Ref<UIAlertView>> alerts;
    return alerts;
}

Ref<UILabel> makeLabel(const Ref<UIFont>& font) {
    auto label = make<UILabel>();
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setOpaque(false);
    label->setShadowColor(UIColor::colorWithWhite(0, 0.5));
    label->setTextAlignment(UITextAlignment::Center);
    // Zero lines means no limit, so with word wrapping the label grows as tall as its text needs.
    label->setNumberOfLines(0);
    label->setLineBreakMode(UILineBreakMode::WordWrap);
    return label;
}

// UTF-8 continuation bytes have the form 10xxxxxx, that is 0x80 to 0xBF; any other byte starts a
// character.
bool continuesACharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The message as the alert shows it: whole up to the most it shows, else
// its beginning and an ellipsis within that many bytes, cut where a
// character as a reader sees it ends (a letter with its marks, an emoji
// sequence). A first character longer than all that room (a letter under
// tens of thousands of marks, which takes seconds to lay out) is left out
// whole.
std::string shownMessage(const std::string& message) {
    if (message.size() <= UIAlertView::MostShownMessageBytes) return message;
    constexpr std::string_view ellipsis = "\xE2\x80\xA6";
    // 65536 bytes less the 3 of the ellipsis leaves room for 65533 bytes of text.
    const size_t room = UIAlertView::MostShownMessageBytes - ellipsis.size();
    // Whether a character ends at a place depends on the code point after
    // it (a mark joins the letter before it), so that one is read too.
    size_t read = room + 1;
    while (read < message.size() && continuesACharacter(message[read])) ++read;
    // Stays 0 when no boundary fits in the room, and the result is then the ellipsis alone.
    size_t cut = 0;
    for (size_t boundary : graphemeBoundaries(std::string_view(message).substr(0, read)))
        if (boundary <= room) cut = boundary;
    // Text that is no valid UTF-8 is read a byte a character: a sequence
    // that is whole at the cut still stays whole.
    while (cut > 0 && continuesACharacter(message[cut])) --cut;
    return message.substr(0, cut) + std::string(ellipsis);
}

} // namespace

// The height of 100 is provisional: placeIn() replaces it once the alert has its content.
UIAlertView::UIAlertView() : UIView(CGRectMake(0, 0, kWidth, 100)) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

UIAlertView::UIAlertView(const std::string& title, const std::string& message, Weak<UIAlertViewDelegate> delegate,
                         const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : UIAlertView() {
    title_ = title;
    message_ = message;
    delegate_ = std::move(delegate);
    // The cancel button is added first, so it takes index 0 and the others start at 1. With an
    // empty cancel title cancelIndex_ stays -1 and the others start at 0.
    if (!cancelButtonTitle.empty()) cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
    for (const std::string& other : otherButtonTitles) addButtonWithTitle(other);
}

UIAlertView::~UIAlertView() = default;

// Returns a copy, so a caller can click or dismiss an alert from the result without the list
// changing under it.
std::vector<Ref<UIAlertView>> UIAlertView::visibleAlertViews() { return shownAlerts(); }

void UIAlertView::setTitle(const std::string& title) {
    title_ = title;
    // Before show() there are no views to update; show() builds them from the stored text.
    if (visible_) build();
}

void UIAlertView::setMessage(const std::string& message) {
    message_ = message;
    if (visible_) build();
}

long UIAlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    if (visible_) build();
    return long(buttons_.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(long index) const {
    return index >= 0 && index < long(buttons_.size()) ? buttons_[size_t(index)] : std::string();
}

// With cancel at 0 and two buttons this gives 1; with a cancel button alone, or no buttons, it
// gives -1.
long UIAlertView::firstOtherButtonIndex() const {
    for (long i = 0; i < long(buttons_.size()); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

AlertButtons UIAlertView::keyButtons() const {
    return {.count = numberOfButtons(), .cancel = cancelIndex_, .preferred = firstOtherButtonIndex(),
            .destructive = destructiveIndex_};
}

// When titles repeat, the first match wins.
long UIAlertView::indexOfButtonWithTitle(const std::string& title) const {
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    return it == buttons_.end() ? -1 : long(it - buttons_.begin());
}

void UIAlertView::build() {
    // Walks a copy, because removing a view changes the list that subviews() reports.
    for (const Ref<UIView>& view : std::vector<Ref<UIView>>(subviews())) view->removeFromSuperview();
    buttonViews_.clear();
    body_ = make<UIScrollView>();
    body_->setBackgroundColor(UIColor::clearColor());
    body_->setOpaque(false);
    body_->setShowsHorizontalScrollIndicator(false);
    body_->setBounces(false);
    titleLabel_ = makeLabel(UIFont::boldSystemFontOfSize(18));
    titleLabel_->setText(title_);
    messageLabel_ = makeLabel(UIFont::systemFontOfSize(16));
    messageLabel_->setText(shownMessage(message_));
    // Resets the cached width to -1, which no real inner width equals, so the new labels are
    // measured afresh. Without this, changed text would keep its old heights.
    textHeights_ = {};
    addSubview(body_);
    body_->addSubview(titleLabel_);
    body_->addSubview(messageLabel_);
    // The alert owns its buttons, so a strong reference in their actions would form a cycle and
    // keep the alert alive.
    Weak<UIAlertView> weak = self<UIAlertView>();
    for (long i = 0; i < long(buttons_.size()); ++i) {
        auto button = make<detail::PanelButton>(buttons_[size_t(i)], i,
                                                i == cancelIndex_ ? detail::PanelButton::Look::AlertCancel
                                                                  : detail::PanelButton::Look::Alert,
                                                [weak](long index) {
                                                    if (auto alert = weak.lock()) alert->clickButtonAtIndex(index);
                                                });
        // Kept in the order of buttons_, so one index serves both lists and cancelIndex_ alike.
        buttonViews_.push_back(button);
        addSubview(button);
    }
    // Must come after the labels and buttons exist, since it measures them. The fixed area serves
    // only an alert that has no superview.
    placeIn(superview() ? superview()->bounds() : CGRectMake(0, 0, 320, 480));
    setNeedsDisplay();
}

void UIAlertView::placeIn(CGRect area) {
    // The status bar draws over every window: a tall alert keeps its margin
    // below the bar, as it does above the bottom edge.
    CGFloat top = 0;
    // The bar's frame is in screen coordinates and is converted to the superview's, so the test
    // for a bar at the top edge holds in a turned interface. A hidden bar has an empty frame and
    // leaves top at 0.
    if (UIApplication* app = UIApplication::sharedApplicationPointer(); app && superview()) {
        const CGRect bar = superview()->convertRectFromView(app->statusBarFrame(), nullptr);
        if (!CGRectIsEmpty(bar) && bar.origin.y <= area.origin.y + 1)
            top = std::max<CGFloat>(0, CGRectGetMaxY(bar) - area.origin.y);
    }
    // Measures only. In an area 480 high under a bar ending at 20, the alert may take 480 - 20 -
    // 20 = 440.
    CGFloat height = layoutContent(kWidth, false, std::max<CGFloat>(0, area.size.height - top - 2 * kScreenMargin));
    // Centred, then raised by 10, but not above the margin. In a 320 by 480 area an alert 200 high
    // lands at x = 18 and y = 140 - 10 = 130.
    setFrame(CGRectMake(std::floor((area.size.width - kWidth) / 2),
                        std::max(top + kScreenMargin, std::floor((area.size.height - height) / 2) - 10), kWidth, height));
    setNeedsLayout();
}

// Measuring wraps the whole text, which is costly for a long message, so the result is kept for
// one width. An empty title or message keeps height 0.
const UIAlertView::TextHeights& UIAlertView::textHeights(CGFloat inner) {
    if (textHeights_.width == inner) return textHeights_;
    textHeights_ = {.width = inner};
    if (titleLabel_ && !title_.empty()) textHeights_.title = titleLabel_->sizeThatFits(CGSizeMake(inner, 0)).height;
    if (messageLabel_ && !message_.empty())
        textHeights_.message = messageLabel_->sizeThatFits(CGSizeMake(inner, 0)).height;
    return textHeights_;
}

// The measuring and applying passes must do the same sums. layoutSubviews() passes back the height
// that the measuring pass returned, and subtracting the same fixed parts yields the same visible
// text height.
CGFloat UIAlertView::layoutContent(CGFloat width, bool apply, CGFloat maxHeight) {
    CGFloat inner = width - 2 * kPadding;
    const TextHeights& heights = textHeights(inner);
    // The title and the message, in the body's own coordinates.
    CGFloat text = 0;
    if (titleLabel_ && !title_.empty()) {
        if (apply) titleLabel_->setFrame(CGRectMake(kPadding, text, inner, heights.title));
        text += heights.title + 8;
    }
    if (messageLabel_ && !message_.empty()) {
        if (apply) messageLabel_->setFrame(CGRectMake(kPadding, text, inner, heights.message));
        text += heights.message + 8;
    }
    const CGFloat top = 16;
    // A measuring call: the buttons' height is needed before the text's share is known, and so
    // before their top is.
    const CGFloat buttons = layoutButtons(inner, false, 0);
    // Too tall for the screen, the text gives way and scrolls; the buttons
    // keep their room.
    const CGFloat shown = std::max<CGFloat>(0, std::min(text, maxHeight - (top + 4 + buttons + 4)));
    if (apply && body_) {
        body_->setFrame(CGRectMake(0, top, width, shown));
        body_->setContentSize(CGSizeMake(width, text));
        // When more of the text fits than before, as after a turn, an old scroll offset could lie
        // past the new end, so it is pulled back.
        const CGFloat bottom = std::max<CGFloat>(0, text - shown);
        if (body_->contentOffset().y > bottom) body_->setContentOffset(CGPointMake(0, bottom));
    }
    layoutButtons(inner, apply, top + shown + 4);
    return top + shown + 4 + buttons + 4;
}

CGFloat UIAlertView::layoutButtons(CGFloat inner, bool apply, CGFloat top) {
    CGFloat y = top;
    if (buttonViews_.size() == 2) {
        // Side by side, the cancel button on the left.
        CGFloat w = (inner - kButtonGap) / 2;
        // Only a cancel button at index 1 swaps the pair; otherwise they stand in index order, at
        // x = 12 and x = 146.
        long left = cancelIndex_ == 1 ? 1 : 0;
        if (apply) {
            buttonViews_[size_t(left)]->setFrame(CGRectMake(kPadding, y, w, kButtonHeight));
            buttonViews_[size_t(1 - left)]->setFrame(CGRectMake(kPadding + w + kButtonGap, y, w, kButtonHeight));
        }
        y += kButtonHeight + kButtonGap;
    } else {
        // Cancel is skipped here and placed after the loop. An index outside the list skips
        // nothing and adds nothing, so each button is still placed once.
        for (size_t i = 0; i < buttonViews_.size(); ++i) {
            if (long(i) == cancelIndex_) continue;
            if (apply) buttonViews_[i]->setFrame(CGRectMake(kPadding, y, inner, kButtonHeight));
            y += kButtonHeight + kButtonGap;
        }
        if (cancelIndex_ >= 0 && cancelIndex_ < long(buttonViews_.size())) {
            if (apply) buttonViews_[size_t(cancelIndex_)]->setFrame(CGRectMake(kPadding, y, inner, kButtonHeight));
            y += kButtonHeight + kButtonGap;
        }
    }
    // Includes the gap after the last row: one row gives 43 + 8 = 51, three give 153. That gap and
    // the 4 added by layoutContent() make 12 below the last button, the same as the side padding.
    return y - top;
}

void UIAlertView::layoutSubviews() { layoutContent(bounds().size.width, true, bounds().size.height); }

void UIAlertView::show() {
    if (visible_) return;
    Ref<UIAlertView> keep = self<UIAlertView>();
    window_ = make<detail::PopupWindow>();
    visible_ = true;
    shownAlerts().push_back(keep);
    // Joined to the window before build(), so that placeIn() finds a superview to take its area
    // from.
    window_->content()->addSubview(keep);
    build();
    if (auto delegate = delegate_.lock()) delegate->willPresentAlertView(*this);
    Weak<UIAlertView> weak = keep;
    auto place = [weak](CGRect area) {
        if (auto alert = weak.lock()) alert->placeIn(area);
    };
    // Both callbacks hold the alert weakly and do nothing if it has gone.
    window_->present(
        keep, detail::PopupWindow::Style::Centered, true,
        [weak] {
            Ref<UIAlertView> alert = weak.lock();
            if (!alert) return;
            // Brings the body's frame and content size up to date before they are compared, so the
            // indicators flash only when there is text to scroll to.
            alert->layoutIfNeeded();
            if (alert->body_ && alert->body_->contentSize().height > alert->body_->bounds().size.height)
                alert->body_->flashScrollIndicators();
            if (auto delegate = alert->delegate_.lock()) delegate->didPresentAlertView(*alert);
        },
        place);
}

void UIAlertView::clickButtonAtIndex(long index) {
    if (!visible_ || dismissing_) return;
    Ref<UIAlertView> keep = self<UIAlertView>();
    if (auto delegate = delegate_.lock()) delegate->alertViewClickedButtonAtIndex(*this, index);
    // If the delegate has already started a dismissal from its click message, this call returns at
    // once and the first index stands.
    dismissWithClickedButtonIndex(index, true);
}

void UIAlertView::dismissWithClickedButtonIndex(long index, bool animated) {
    if (!visible_ || dismissing_) return;
    Ref<UIAlertView> keep = self<UIAlertView>();
    // Set before the delegate is told, so a dismissal or click it makes from the will-dismiss
    // message is ignored.
    dismissing_ = true;
    if (auto delegate = delegate_.lock()) delegate->alertViewWillDismissWithButtonIndex(*this, index);
    // The completion holds the alert strongly until the popup window has finished with it. The
    // flags, the list entry and the window are cleared before the last message, so the delegate
    // may call show() again from there.
    window_->dismiss(keep, detail::PopupWindow::Style::Centered, animated, [keep, index] {
        keep->visible_ = false;
        keep->dismissing_ = false;
        std::erase(shownAlerts(), keep);
        keep->window_.reset();
        if (auto delegate = keep->delegate_.lock()) delegate->alertViewDidDismissWithButtonIndex(*keep, index);
    });
}

void UIAlertView::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = CGRectInset(bounds(), 1.5, 1.5);
    detail::fillRoundedRect(*c, b, 10, CGColor::rgb(0.02, 0.09, 0.30, 0.85));
    c->saveGState();
    c->beginPath();
    detail::addRoundedRect(*c, b, 10);
    // Keeps the square-cornered gloss inside the rounded panel. The clip is undone before the
    // border is drawn, since the border lies partly outside that shape.
    c->clip();
    detail::fillVerticalGradient(*c, CGRectMake(b.origin.x, b.origin.y, b.size.width, 26), CGColor::gray(1, 0.35),
                                 CGColor::gray(1, 0.08));
    c->restoreGState();
    detail::strokeRoundedRect(*c, CGRectInset(bounds(), 0.5, 0.5), 11, CGColor::gray(1, 0.9), 2);
}

} // namespace zd
