// TextAlertView: the app's own alert, with a title, a message, buttons and,
// in the input style, a single-line text field, drawn on a stretchable
// background in an overlay window of its own above everything else.
//
// It has the calling shape of the platform's alert (a cancel title and
// further titles, show(), a delegate told of the pressed button) and adds
// the input style, stacked or side-by-side buttons, a settable width and
// maximum height, and a scrolling message when the text does not fit. Once
// shown, the alert keeps its window, and through it itself, until it is
// dismissed, so callers may let go of it after show(). Main thread only.
#pragma once

#include "platform/ui/AlertButtons.h"
#include "platform/ui/UIView.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

struct Notification;
class TextAlertOverlayWindow;
class TextAlertView;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;
class UITextField;
class UITextView;

// Every message is optional.
class TextAlertViewDelegate {
public:
    virtual ~TextAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(TextAlertView&, long /*buttonIndex*/) {}
    virtual void alertViewCancel(TextAlertView&) {}
    // The alert itself never sends these two.
    virtual void willPresentAlertView(TextAlertView&) {}
    virtual void didPresentAlertView(TextAlertView&) {}
    virtual void alertViewWillDismissWithButtonIndex(TextAlertView&, long /*buttonIndex*/) {}
    virtual void alertViewDidDismissWithButtonIndex(TextAlertView&, long /*buttonIndex*/) {}
};

class TextAlertView : public UIView {
public:
    enum Style : long { StylePlain = 0, StyleInput = 1 };
    // Normal: two buttons side by side, any other count stacked.
    enum ButtonLayout : long { ButtonLayoutNormal = 0, ButtonLayoutStacked = 1 };

    static constexpr CGFloat kDefaultWidth = 284;
    static constexpr CGFloat kDefaultMaxHeight = 358;

    TextAlertView();
    explicit TextAlertView(CGRect frame);
    // The cancel button (when given) gets index 0, the others follow.
    TextAlertView(std::string title, std::string message, Weak<TextAlertViewDelegate> delegate,
                  std::optional<std::string> cancelButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    ~TextAlertView() override;

    long addButtonWithTitle(const std::string& title);
    // Ignored for an index outside the buttons.
    void setCancelButtonIndex(long index);
    long cancelButtonIndex() const { return cancelButtonIndex_; }
    long firstOtherButtonIndex() const { return firstOtherButtonIndex_; }
    // A question whose answer destroys something names it; the looks stay.
    long destructiveButtonIndex() const { return destructiveButtonIndex_; }
    void setDestructiveButtonIndex(long index) { destructiveButtonIndex_ = index; }
    // What the buttons are, for the keys.
    AlertButtons keyButtons() const;
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    // Empty for an index outside the buttons.
    std::optional<std::string> buttonTitleAtIndex(long index) const;

    void show();
    // Return, in the input field or anywhere while it is up: the first
    // button other than cancel, else the cancel button; on a question that
    // destroys something, the safe answer (AlertButtons::returnAnswer).
    void pressDefaultButton();
    // Escape: the safe answer (AlertButtons::safeAnswer), the cancel button
    // or a button titled Cancel among the others when they are harmless;
    // false when no button is safe.
    bool pressCancelButton();
    // As if the button had been pressed, without telling of the press.
    void dismissWithClickedButtonIndex(long index, bool animated);

    // Not above 284 (or the background's width, when wider) unless set;
    // inside a superview, never wider than it less 20.
    CGFloat width() const;
    void setWidth(CGFloat width);
    CGFloat maxHeight() const;
    void setMaxHeight(CGFloat height);

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& message() const { return message_; }
    void setMessage(std::string message);
    Weak<TextAlertViewDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<TextAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    long buttonLayout() const { return buttonLayout_; }
    void setButtonLayout(long layout) { buttonLayout_ = layout; }
    bool usesMessageTextView() const { return usesMessageTextView_; }
    void setUsesMessageTextView(bool uses) { usesMessageTextView_ = uses; }
    long style() const { return style_; }
    // Style 1 adds the input field and follows the keyboard from then on.
    void setStyle(long style);
    const Ref<UIImage>& backgroundImage();
    void setBackgroundImage(Ref<UIImage> image) { backgroundImage_ = std::move(image); }
    bool isVisible() const { return superviewPointer() != nullptr; }

    // Made on first use.
    const Ref<UILabel>& titleLabel();
    const Ref<UILabel>& messageLabel();
    const Ref<UITextView>& messageTextView();
    const Ref<UIImageView>& messageTextViewMaskView();
    const Ref<UITextField>& inputTextField();
    const std::vector<Ref<UIButton>>& buttons() const { return buttons_; }

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override { return title_; }

    // The pop as the alert comes up: 0.6, 1.1, 0.9, then its own size.
    void pulse();
    // Sizing by bounds and centre, so a pulse under way does not scale them:
    // the size the alert needs, and its frame rounded to whole points.
    void fitToContent();
    void roundToWholePoints();
    // Lays the alert out as one opened now, in its host's bounds: sized to
    // its content and centred, and with a field, above the keys that would
    // cover it. Its controller calls it after a turn.
    void fitToInterface();

private:
    void commonInit();
    // The alert's size; with apply, its parts are placed too.
    CGSize recalcSizeAndLayout(bool apply);
    CGFloat contentWidth() const { return width() - 20; }
    CGFloat textHeight(const std::string& text, UILabel& label) const;
    CGFloat firstButtonHeight() const;
    void onButtonPress(UIButton* button);
    void onKeyboardWillShow(const Notification& notification);
    void makeRoomForKeyboard(CGRect keyboardOnScreen);
    void onKeyboardWillHide(const Notification& notification);
    void releaseWindow(long buttonIndex);
    // The lazily made parts, reachable from const sizing.
    TextAlertView& mutableSelf() const { return const_cast<TextAlertView&>(*this); }

    Ref<UIImage> backgroundImage_;
    Ref<UILabel> titleLabel_;
    Ref<UILabel> messageLabel_;
    Ref<UITextView> messageTextView_;
    Ref<UIImageView> messageTextViewMask_;
    Ref<UITextField> inputTextField_;
    std::vector<Ref<UIButton>> buttons_;
    Weak<TextAlertViewDelegate> delegate_;
    Ref<TextAlertOverlayWindow> window_;
    std::string title_;
    std::string message_;
    long cancelButtonIndex_ = -1;
    long firstOtherButtonIndex_ = -1;
    long destructiveButtonIndex_ = -1;
    long buttonLayout_ = ButtonLayoutNormal;
    long style_ = StylePlain;
    CGFloat width_ = 0;
    CGFloat maxHeight_ = 0;
    // What the keys lowered the maximum height from, and whether the
    // message went into the text view for want of room: a turn lays the
    // alert out afresh.
    std::optional<CGFloat> maxHeightBeforeKeys_;
    bool textViewForRoom_ = false;
    bool usesMessageTextView_ = false;
    bool observesKeyboard_ = false;
};

} // namespace zd
