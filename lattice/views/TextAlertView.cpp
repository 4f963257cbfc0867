/*
 * Runs a custom alert from construction to dismissal: it gathers texts and buttons, measures them,
 * places them, and shows the result in an overlay window of its own. One routine,
 * recalcSizeAndLayout, does both the measuring and the placing, so the size the alert takes and
 * the positions of its parts come from the same numbers. Touches, Return and Escape all end in
 * onButtonPress, which tells the delegate and then dismisses. The alert must sit in its host view
 * before it is sized, because its width and height limits depend on the host's bounds. In the
 * input style it also moves, and shrinks if need be, to stay above the keyboard.
 */
#include "lattice/views/TextAlertView.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/views/TextAlertOverlayWindow.h"
#include "lattice/views/TextAlertViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"

#include <algorithm>
#include <utility>

namespace zd {

namespace {

// Side margin, and also the space between two buttons side by side. contentWidth() takes off 20,
// which is this margin twice, so the two must change together.
constexpr CGFloat kMargin = 10;
constexpr CGFloat kTop = 16;
constexpr CGFloat kGap = 5;
constexpr CGFloat kBottom = 15;
// Taken off the host's width and height as a whole, so a centred alert at its limit keeps 10
// points free on either side.
constexpr CGFloat kScreenInset = 20;
constexpr double kFadeDuration = 0.2;

// A bundle image stretched about its middle, as the buttons use them.
Ref<UIImage> centreStretched(const char* name) {
    Ref<UIImage> image = UIImage::imageNamed(name);
    // A missing image gives null, and the button is then set up with no background picture.
    if (!image) return nullptr;
    const CGSize size = image->size();
    // The caps are half the size with the fraction dropped: an image 31 points wide gets a left
    // cap of 15.
    return image->stretchableImageWithLeftCapWidth(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2));
}

} // namespace

TextAlertView::TextAlertView() : TextAlertView(CGRectZero) {}

TextAlertView::TextAlertView(CGRect frame) : UIView(frame) {
    commonInit();
    // A frame with either side zero counts as empty, so 200 by 0 keeps both defaults rather than
    // taking the width alone.
    if (!CGRectIsEmpty(frame)) {
        // An explicit frame is taken as it stands, without the setters' floors.
        width_ = frame.size.width;
        maxHeight_ = frame.size.height;
    }
}

TextAlertView::TextAlertView(std::string title, std::string message, Weak<TextAlertViewDelegate> delegate,
                             std::optional<std::string> cancelButtonTitle,
                             const std::vector<std::string>& otherButtonTitles)
    : TextAlertView() {
    // The delegated constructor has already run commonInit, so the defaults are in place and the
    // calls below override them.
    setTitle(std::move(title));
    setMessage(std::move(message));
    setDelegate(std::move(delegate));
    if (cancelButtonTitle) {
        addButtonWithTitle(*cancelButtonTitle);
        // Must come after the button is added: setCancelButtonIndex ignores an index that has no
        // button yet.
        setCancelButtonIndex(0);
    }
    if (!otherButtonTitles.empty()) {
        // Read before the loop adds anything: 1 when there is a cancel button, 0 when there is
        // none. With no other titles it stays at -1.
        firstOtherButtonIndex_ = numberOfButtons();
        for (const std::string& other : otherButtonTitles) addButtonWithTitle(other);
    }
}

TextAlertView::~TextAlertView() {
    if (observesKeyboard_) NotificationCenter::defaultCenter().removeObserver(this);
}

void TextAlertView::commonInit() {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    style_ = StylePlain;
    // Zero asks the setters for their defaults, which they then raise to the background image's
    // size if that is larger. This also loads the background for the first time.
    setWidth(0);
    setMaxHeight(0);
    buttonLayout_ = ButtonLayoutNormal;
    // -1 stands for no such button; an index from a press is never negative, so it cannot match by
    // accident.
    cancelButtonIndex_ = -1;
    firstOtherButtonIndex_ = -1;
}

// --- Parts -----------------------------------------------------------------------------------------

const Ref<UIImage>& TextAlertView::backgroundImage() {
    // A failed load is not remembered, so the next call tries again and the result may be null;
    // callers test it. An image given through setBackgroundImage is kept as it is.
    if (!backgroundImage_)
        if (Ref<UIImage> image = UIImage::imageNamed("TextAlertViewBackground.png"))
            backgroundImage_ = image->stretchableImageWithLeftCapWidth(15, 30);
    return backgroundImage_;
}

const Ref<UILabel>& TextAlertView::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = make<UILabel>();
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(18));
        titleLabel_->setTextColor(UIColor::whiteColor());
        titleLabel_->setBackgroundColor(UIColor::clearColor());
        titleLabel_->setTextAlignment(UITextAlignment::Center);
        titleLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
        titleLabel_->setNumberOfLines(0);
    }
    return titleLabel_;
}

const Ref<UILabel>& TextAlertView::messageLabel() {
    if (!messageLabel_) {
        messageLabel_ = make<UILabel>();
        messageLabel_->setFont(UIFont::systemFontOfSize(16));
        messageLabel_->setTextColor(UIColor::whiteColor());
        messageLabel_->setBackgroundColor(UIColor::clearColor());
        messageLabel_->setTextAlignment(UITextAlignment::Center);
        messageLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
        messageLabel_->setNumberOfLines(0);
    }
    return messageLabel_;
}

const Ref<UITextView>& TextAlertView::messageTextView() {
    if (!messageTextView_) {
        messageTextView_ = make<UITextView>();
        messageTextView_->setEditable(false);
        messageTextView_->setFont(UIFont::systemFontOfSize(16));
        messageTextView_->setBackgroundColor(UIColor::whiteColor());
        messageTextView_->setTextColor(UIColor::darkTextColor());
        messageTextView_->setTextAlignment(UITextAlignment::Left);
        messageTextView_->setBounces(true);
        messageTextView_->setAlwaysBounceVertical(true);
        messageTextView_->layer()->setCornerRadius(5);
        messageTextView_->setText(message_);
    }
    return messageTextView_;
}

const Ref<UIImageView>& TextAlertView::messageTextViewMaskView() {
    if (!messageTextViewMask_) {
        Ref<UIImage> shadow = UIImage::imageNamed("TextAlertViewMessageListViewShadow.png");
        messageTextViewMask_ = make<UIImageView>(shadow ? shadow->stretchableImageWithLeftCapWidth(6, 7) : nullptr);
        // The mask lies over the text view with the same frame, so it must let touches through for
        // the message to scroll.
        messageTextViewMask_->setUserInteractionEnabled(false);
        messageTextViewMask_->setClipsToBounds(true);
        messageTextViewMask_->layer()->setCornerRadius(6);
    }
    return messageTextViewMask_;
}

const Ref<UITextField>& TextAlertView::inputTextField() {
    if (!inputTextField_) {
        inputTextField_ = make<UITextField>();
        inputTextField_->setBorderStyle(UITextBorderStyleRoundedRect);
        // Return in the field answers the alert as its default button would.
        inputTextField_->addTarget(UIAction([](Object* sender) {
                                       auto* field = dynamic_cast<UIView*>(sender);
                                       // Climbs from the field to the nearest alert above it and
                                       // stops there. A field that is in no alert does nothing.
                                       for (UIView* view = field ? field->superviewPointer() : nullptr; view;
                                            view = view->superviewPointer())
                                           if (auto* alert = dynamic_cast<TextAlertView*>(view)) return alert->pressDefaultButton();
                                   }),
                                   UIControlEventEditingDidEndOnExit);
    }
    return inputTextField_;
}

// --- Buttons ---------------------------------------------------------------------------------------

long TextAlertView::addButtonWithTitle(const std::string& title) {
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(title, UIControlStateNormal);
    button->setBackgroundImage(centreStretched("TextAlertViewButtonBackground.png"), UIControlStateNormal);
    button->setBackgroundImage(centreStretched("TextAlertViewButtonBackground_Highlighted.png"),
                               UIControlStateHighlighted);
    // The alert is found from the button, so the action holds no pointer
    // that could outlive it (and works from the constructor, too).
    button->addTarget(UIAction([](Object* sender) {
                          auto* pressed = dynamic_cast<UIButton*>(sender);
                          // The same climb as for the input field, but the pressed button goes
                          // along so that onButtonPress can find its index.
                          for (UIView* view = pressed ? pressed->superviewPointer() : nullptr; view;
                               view = view->superviewPointer())
                              if (auto* alert = dynamic_cast<TextAlertView*>(view)) return alert->onButtonPress(pressed);
                      }),
                      UIControlEventTouchUpInside);
    // Buttons are appended and not removed or reordered, so the index returned here stays good for
    // the life of the alert and is the one the delegate receives.
    buttons_.push_back(button);
    setNeedsLayout();
    return numberOfButtons() - 1;
}

void TextAlertView::setCancelButtonIndex(long index) {
    // An index out of range leaves the earlier choice standing, so -1 cannot be used to clear the
    // cancel button.
    if (index < 0 || index >= numberOfButtons()) return;
    cancelButtonIndex_ = index;
    const Ref<UIButton>& button = buttons_[static_cast<size_t>(index)];
    button->setBackgroundImage(centreStretched("TextAlertViewCancelButtonBackground.png"), UIControlStateNormal);
    button->setBackgroundImage(centreStretched("TextAlertViewButtonBackground_Highlighted.png"),
                               UIControlStateHighlighted);
}

std::optional<std::string> TextAlertView::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return std::nullopt;
    return buttons_[static_cast<size_t>(index)]->titleForState(UIControlStateNormal);
}

void TextAlertView::onButtonPress(UIButton* button) {
    // The button is found by identity, not by title, so two buttons with the same title still give
    // their own indexes.
    auto found = std::find_if(buttons_.begin(), buttons_.end(), [&](const Ref<UIButton>& b) { return b.get() == button; });
    if (found == buttons_.end()) return;
    const long index = found - buttons_.begin();
    // The delegate may let go of the alert; it stays until the press is done.
    Ref<TextAlertView> keep = self<TextAlertView>();
    // The delegate hears of the click first, then of the cancel if this was the cancel button,
    // then of the dismissal. The weak pointer is locked anew for each message, since an earlier
    // one may have released or replaced the delegate.
    if (auto delegate = delegate_.lock()) delegate->alertViewClickedButtonAtIndex(*this, index);
    if (index == cancelButtonIndex_)
        if (auto delegate = delegate_.lock()) delegate->alertViewCancel(*this);
    dismissWithClickedButtonIndex(index, true);
}

AlertButtons TextAlertView::keyButtons() const {
    AlertButtons keys{.count = numberOfButtons(), .cancel = cancelButtonIndex_, .preferred = firstOtherButtonIndex_,
                      .destructive = destructiveButtonIndex_};
    // Some alerts list Cancel among their other buttons to keep it second.
    for (long i = 0; keys.titledCancel < 0 && i < numberOfButtons(); ++i)
        if (buttonTitleAtIndex(i) == LTLocalizedString("Cancel")) keys.titledCancel = i;
    return keys;
}

void TextAlertView::pressDefaultButton() {
    const long index = keyButtons().returnAnswer();
    // Goes through onButtonPress, so the delegate gets the same messages as for a touch. A
    // negative answer presses nothing.
    if (index >= 0) onButtonPress(buttons_[static_cast<size_t>(index)].get());
}

bool TextAlertView::pressCancelButton() {
    const long index = keyButtons().safeAnswer();
    if (index < 0) return false;
    onButtonPress(buttons_[static_cast<size_t>(index)].get());
    return true;
}

// --- Geometry --------------------------------------------------------------------------------------

void TextAlertView::setWidth(CGFloat width) {
    if (width <= 0) width = kDefaultWidth;
    // The background's width is the floor: 200 asked for with a background 240 wide gives 240.
    if (const Ref<UIImage>& image = backgroundImage(); image && width <= image->size().width) width = image->size().width;
    width_ = width;
}

CGFloat TextAlertView::width() const {
    // The limit is applied on reading and width_ keeps the wish, so a move to a wider host gives
    // the width back. For example, 284 in a host 290 wide reads as 270, which leaves 250 for the
    // content.
    if (UIView* super = superviewPointer()) return std::min(width_, super->bounds().size.width - kScreenInset);
    return width_;
}

void TextAlertView::setMaxHeight(CGFloat height) {
    if (height <= 0) height = kDefaultMaxHeight;
    if (const Ref<UIImage>& image = backgroundImage(); image && height <= image->size().height)
        height = image->size().height;
    maxHeight_ = height;
}

CGFloat TextAlertView::maxHeight() const {
    // Limited on reading like the width: 358 in a host 320 high reads as 300, while maxHeight_
    // stays at 358.
    if (UIView* super = superviewPointer()) return std::min(maxHeight_, super->bounds().size.height - kScreenInset);
    return maxHeight_;
}

void TextAlertView::setTitle(std::string title) {
    title_ = std::move(title);
    titleLabel()->setText(title_);
}

void TextAlertView::setMessage(std::string message) {
    message_ = std::move(message);
    messageLabel()->setText(message_);
    // Both message views carry the text, so layout can switch from the label to the text view
    // without copying anything.
    messageTextView()->setText(message_);
}

void TextAlertView::setStyle(long style) {
    if (style == style_) return;
    style_ = style;
    // The flag outlives a return to the plain style, so going back to input later does not
    // register the observers twice.
    if (style_ != StyleInput || observesKeyboard_) return;
    observesKeyboard_ = true;
    Ref<TextAlertView> me = self<TextAlertView>();
    // The handlers capture a weak pointer, so they do not keep the alert alive, and a notification
    // that comes after it has gone does nothing.
    Weak<TextAlertView> weak = me;
    NotificationCenter::defaultCenter().addObserver(me, UIKeyboardWillShowNotification, [weak](const Notification& n) {
        if (Ref<TextAlertView> alert = weak.lock()) alert->onKeyboardWillShow(n);
    });
    NotificationCenter::defaultCenter().addObserver(me, UIKeyboardWillHideNotification, [weak](const Notification& n) {
        if (Ref<TextAlertView> alert = weak.lock()) alert->onKeyboardWillHide(n);
    });
}

CGFloat TextAlertView::textHeight(const std::string& text, UILabel& label) const {
    // Empty text takes no height at all, rather than that of one blank line.
    if (text.empty()) return 0;
    // Wraps at the content width, 264 points for an alert 284 wide, with 1000 as the bound on the
    // height.
    return sizeWithFontConstrainedToSizeLineBreakMode(text, label.font(), CGSizeMake(contentWidth(), 1000),
                                                      label.lineBreakMode())
        .height;
}

CGFloat TextAlertView::firstButtonHeight() const {
    // The first button's height stands for all of them; layout gives every button this same
    // height.
    return buttons_.empty() ? 0 : buttons_.front()->sizeThatFits(CGSizeZero).height;
}

// The proposed size is ignored, since the content decides. Measuring is not free of effects: it
// makes the labels on first use and may switch the message to the text view, hence mutableSelf().
CGSize TextAlertView::sizeThatFits(CGSize) const { return mutableSelf().recalcSizeAndLayout(false); }

void TextAlertView::layoutSubviews() { recalcSizeAndLayout(true); }

CGSize TextAlertView::recalcSizeAndLayout(bool apply) {
    const CGFloat W = contentWidth();
    const long count = numberOfButtons();
    // Side by side needs both the normal layout and exactly two buttons; one button, or three, are
    // stacked even in the normal layout.
    const bool stacked = buttonLayout_ != ButtonLayoutNormal || count != 2;
    const CGFloat buttonHeight = firstButtonHeight();
    const CGFloat titleHeight = textHeight(title_, *titleLabel());
    CGFloat messageHeight = textHeight(message_, *messageLabel());
    const CGFloat inputHeight = style_ == StyleInput ? inputTextField()->sizeThatFits(CGSizeZero).height : 0;
    // Without buttons there is no button area at all.
    const CGFloat buttonsHeight =
        count == 0 ? 0 : stacked ? count * buttonHeight + (count - 1) * kGap : buttonHeight;

    // With a title of 22, a message of 40 and two buttons 43 high side by side, this is 16 + 22 +
    // 5 + 40 + 5 + 43 + 15 = 146. Stacked, the buttons take 91 instead of 43 and the total is 194.
    CGFloat height = kTop + titleHeight + kGap + messageHeight + kGap + buttonsHeight + kBottom;
    if (style_ == StyleInput) height += inputHeight + kGap;
    const CGFloat limit = maxHeight();
    if (height > limit) {
        // The message alone gives up the excess, as it is the part that can scroll. With a height
        // of 500, a message of 300 and a limit of 358, the other parts keep their 200 and the
        // message gets 158.
        messageHeight = limit - (height - messageHeight);
        height = limit;
        // Set only when the switch is made here, so that fitToInterface can undo it without
        // touching a caller's own choice of the text view.
        if (!usesMessageTextView_) textViewForRoom_ = true;
        usesMessageTextView_ = true;
    }

    if (apply) {
        // y runs down the alert; a part that is absent is skipped and does not move it.
        CGFloat y = kTop;
        if (!title_.empty()) {
            titleLabel()->setFrame(CGRectMake(kMargin, y, W, titleHeight));
            addSubview(titleLabel());
            y += titleHeight + kGap;
        }
        if (!message_.empty()) {
            const CGRect frame = CGRectMake(kMargin, y, W, messageHeight);
            if (usesMessageTextView_) {
                // Label and text view show the same message, so one has to leave before the other
                // is placed.
                messageLabel()->removeFromSuperview();
                messageTextView()->setFrame(frame);
                addSubview(messageTextView());
                messageTextViewMaskView()->setFrame(frame);
                insertSubviewAboveSubview(messageTextViewMaskView(), messageTextView());
            } else {
                // Tests the members instead of calling the getters, which would make the views
                // just to remove them.
                if (messageTextView_) messageTextView_->removeFromSuperview();
                if (messageTextViewMask_) messageTextViewMask_->removeFromSuperview();
                messageLabel()->setFrame(frame);
                addSubview(messageLabel());
            }
            y += messageHeight + kGap;
        }
        if (style_ == StyleInput) {
            inputTextField()->setFrame(CGRectMake(kMargin, y, W, inputHeight));
            addSubview(inputTextField());
            y += inputHeight + kGap;
        }
        if (stacked) {
            for (const Ref<UIButton>& button : buttons_) {
                button->setFrame(CGRectMake(kMargin, y, W, buttonHeight));
                addSubview(button);
                y += buttonHeight + kGap;
            }
        } else {
            // Two buttons and the margin between them fill the content width: 264 gives 127 each,
            // at x 10 and 147, so the second ends at 274, 10 short of the alert's edge.
            const CGFloat buttonWidth = (W - kMargin) / 2;
            CGFloat x = kMargin;
            for (const Ref<UIButton>& button : buttons_) {
                button->setFrame(CGRectMake(x, y, buttonWidth, buttonHeight));
                addSubview(button);
                x += buttonWidth + kMargin;
            }
        }
    }
    return CGSizeMake(width(), height);
}

void TextAlertView::drawRect(CGRect rect) {
    if (const Ref<UIImage>& image = backgroundImage()) image->drawInRect(rect);
}

// --- Showing and dismissing ------------------------------------------------------------------------

void TextAlertView::show() {
    // Let pending events and drawing finish before the alert comes up.
    RunLoop::current().runMode(DefaultRunLoopMode, 0);

    auto controller = make<TextAlertViewController>();
    controller->view()->setBackgroundColor(UIColor::clearColor());
    controller->view()->setOpaque(false);

    // From here the window holds the controller, its view holds the alert, and the alert holds the
    // window. This ring keeps the alert alive without its caller until releaseWindow breaks it.
    window_ = make<TextAlertOverlayWindow>(UIScreen::mainScreen()->bounds());
    window_->setAlpha(0);
    window_->setBackgroundColor(UIColor::clearColor());
    window_->setOpaque(false);
    window_->setRootViewController(controller);
    if (UIApplication* app = UIApplication::sharedApplicationPointer())
        controller->layoutForInterfaceOrientation(app->statusBarOrientation());
    window_->makeKeyAndVisible();
    Ref<TextAlertOverlayWindow> window = window_;
    UIView::animateWithDuration(kFadeDuration, [&] { window->setAlpha(1); });

    const Ref<UIView>& host = controller->view();
    // Has to come before fitToContent: width() and maxHeight() are limited by the superview's
    // bounds, and without one the alert could come out larger than the screen allows.
    host->addSubview(self<TextAlertView>());
    fitToContent();
    const CGRect bounds = host->bounds();
    setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
    roundToWholePoints();
    pulse();

    if (style_ == StyleInput) {
        // Layout is what puts the field into the alert, so it must have run before the field can
        // take the keyboard.
        layoutIfNeeded();
        inputTextField()->becomeFirstResponder();
        // Keys already up for a field under the alert type into this one
        // now, without showing again: the alert moves above them at once.
        if (UIApplication* app = UIApplication::sharedApplicationPointer(); app && app->isKeyboardVisible())
            makeRoomForKeyboard(app->keyboardFrame());
    }
}

void TextAlertView::fitToContent() {
    const CGSize size = sizeThatFits(CGSizeZero);
    // Changes the bounds and leaves the centre, so callers that need the alert centred set that
    // afterwards.
    setBounds(CGRectMake(0, 0, size.width, size.height));
}

void TextAlertView::roundToWholePoints() {
    // From bounds and centre, so that a pulse under way does not scale it.
    const CGSize size = bounds().size;
    const CGPoint centre = center();
    // CGRectIntegral rounds outwards, so the content still fits. A size of 284 by 145.5 centred on
    // (160, 240) spans y 167.25 to 312.75; it becomes 167 to 313, a height of 146 about the same
    // centre.
    const CGRect rounded =
        CGRectIntegral(CGRectMake(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height));
    setBounds(CGRectMake(0, 0, rounded.size.width, rounded.size.height));
    setCenter(CGPointMake(CGRectGetMidX(rounded), CGRectGetMidY(rounded)));
}

void TextAlertView::fitToInterface() {
    UIView* super = superviewPointer();
    if (!super) return;
    // Brings back the limit from before the keyboard lowered it and clears the saved value, so
    // that the next keyboard saves afresh. Both this and the switch back to the label must precede
    // fitToContent, which measures with them.
    if (maxHeightBeforeKeys_) maxHeight_ = *std::exchange(maxHeightBeforeKeys_, std::nullopt);
    if (textViewForRoom_) {
        textViewForRoom_ = false;
        usesMessageTextView_ = false;
    }
    fitToContent();
    const CGRect bounds = super->bounds();
    setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
    roundToWholePoints();
    // Called directly so that the parts are placed now, even if the new bounds equal the old ones
    // and only the message view has changed.
    layoutSubviews();
    // Comes last because making room starts from the full size and centred position set above.
    if (UIApplication* app = UIApplication::sharedApplicationPointer();
        observesKeyboard_ && style_ == StyleInput && app && app->isKeyboardVisible())
        makeRoomForKeyboard(app->keyboardFrame());
}

void TextAlertView::pulse() {
    setTransform(CGAffineTransformMakeScale(0.6, 0.6));
    // The steps take 0.2, 1/15 and 2/15 of a second, 0.4 in all, each begun by the completion of
    // the one before. They hold the alert weakly, so if it goes in between the chain just ends.
    Weak<TextAlertView> weak = self<TextAlertView>();
    UIView::animateWithDuration(
        0.2, [&] { setTransform(CGAffineTransformMakeScale(1.1, 1.1)); },
        [weak](bool) {
            Ref<TextAlertView> alert = weak.lock();
            if (!alert) return;
            UIView::animateWithDuration(
                1.0 / 15, [&] { alert->setTransform(CGAffineTransformMakeScale(0.9, 0.9)); },
                [weak](bool) {
                    if (Ref<TextAlertView> again = weak.lock())
                        UIView::animateWithDuration(2.0 / 15, [&] { again->setTransform(CGAffineTransformIdentity); });
                });
        });
}

void TextAlertView::dismissWithClickedButtonIndex(long index, bool animated) {
    // The delegate may drop the last outside reference during the messages below; this one lasts
    // until the method returns, and the fade's completion takes its own copy.
    Ref<TextAlertView> keep = self<TextAlertView>();
    // The member is tested directly, as the getter would make a field that was never needed.
    if (style_ == StyleInput && inputTextField_ && inputTextField_->isFirstResponder())
        inputTextField_->resignFirstResponder();
    if (auto delegate = delegate_.lock()) delegate->alertViewWillDismissWithButtonIndex(*this, index);
    Ref<TextAlertOverlayWindow> window = window_;
    if (!window) {
        // Never shown: nothing to take down, but the delegate still hears.
        releaseWindow(index);
        return;
    }
    if (animated) {
        window->setBackgroundColor(UIColor::clearColor());
        // The fade out starts from full opacity, even if the alert is dismissed while still fading
        // in.
        window->setAlpha(1);
        UIView::animateWithDuration(
            kFadeDuration,
            [&] {
                // The key role goes back as the fade begins, so the window below need not wait for
                // the overlay to vanish.
                window->resignKey();
                window->setAlpha(0);
            },
            [keep, index](bool) { keep->releaseWindow(index); });
    } else {
        // Without animation the whole dismissal, the delegate's last message included, is done
        // before the call returns.
        window->resignKey();
        releaseWindow(index);
    }
}

void TextAlertView::releaseWindow(long buttonIndex) {
    // Sent before the window is taken down, so a shown alert is still in its host, and isVisible()
    // true, while the delegate handles it.
    if (auto delegate = delegate_.lock()) delegate->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
    // Emptying window_ breaks the ring made in show(), while the local reference keeps the window
    // alive for the steps below. It is null for an alert that was not shown.
    if (Ref<TextAlertOverlayWindow> window = std::exchange(window_, nullptr)) {
        window->setHidden(true);
        // The controller's view, and with it this alert, go with the window
        // unless the caller still holds the alert.
        removeFromSuperview();
    }
}

// --- Keyboard --------------------------------------------------------------------------------------

void TextAlertView::onKeyboardWillShow(const Notification& notification) {
    // Uses the frame the keyboard will end at, not the one it starts from, so the alert moves
    // straight to its final place.
    makeRoomForKeyboard(CGRectFromString(notification.userInfo[UIKeyboardFrameEndUserInfoKey].string()));
}

void TextAlertView::makeRoomForKeyboard(CGRect keyboardOnScreen) {
    UIView* super = superviewPointer();
    if (!super) return;
    // The frame is brought into the host's coordinates, in which the alert's own frame and centre
    // are given; otherwise the comparisons below would mix two systems.
    const CGRect keyboard = super->convertRectFromView(keyboardOnScreen, nullptr);
    if (!CGRectIntersectsRect(keyboard, frame())) return;
    const CGFloat keyboardTop = keyboard.origin.y;
    // With the keyboard's top at 264 the room is 244: an alert 300 high has its limit lowered to
    // 244, then is centred at 132 and spans 10 to 254.
    if (bounds().size.height > keyboardTop - kScreenInset) {
        // Saved once only: a second keyboard frame must not overwrite the original limit with one
        // already lowered. The stored wish is kept, not the value limited by the host.
        if (!maxHeightBeforeKeys_) maxHeightBeforeKeys_ = maxHeight_;
        setMaxHeight(keyboardTop - kScreenInset);
        fitToContent();
        layoutSubviews();
    }
    UIView::animateWithDuration(kFadeDuration, [&] {
        // Half the keyboard's top is the middle of the space left above it.
        setCenter(CGPointMake(center().x, keyboardTop / 2));
        roundToWholePoints();
    });
}

void TextAlertView::onKeyboardWillHide(const Notification&) {
    UIView* super = superviewPointer();
    if (!super) return;
    // Moves the alert back to the middle of its host. A height limit lowered for the keyboard is
    // left as it is here; fitToInterface restores it.
    UIView::animateWithDuration(kFadeDuration, [&] {
        const CGRect bounds = super->bounds();
        setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
        roundToWholePoints();
    });
}

} // namespace zd
