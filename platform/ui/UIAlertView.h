// UIAlertView: a titled message with buttons, over a dimmed screen.
//
// The cancel button (when given) has index 0 and the other buttons follow in
// order. show() puts the alert up in a window of its own; tapping a button
// tells the delegate which index was clicked, then dismisses the alert with
// the will- and did-dismiss messages. The alert keeps itself alive while it
// is shown. Two buttons sit side by side; more stack up, the cancel button
// last. A question whose answer destroys something names that button
// destructive: it looks the same, but the keys never press it (AlertButtons).
// The alert stays within the screen: a title and message too tall for it
// scroll between the top edge and the buttons, which stay in reach. It is
// placed by one rule as it opens and again after every turn while it is up.
// A message longer than anyone would scroll through in an alert
// (MostShownMessageBytes) shows its beginning and an ellipsis, cut between
// two characters as a reader sees them. The title and the message are laid
// out once for a width: placing the alert and laying out its parts use the
// heights kept from that, until the text or the width changes.
#pragma once

#include "platform/ui/AlertButtons.h"
#include "platform/ui/UIView.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zd {

class UIAlertView;
class UILabel;
class UIScrollView;

namespace detail {
class PopupWindow;
}

// Every message is optional.
class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView&, long /*buttonIndex*/) {}
    virtual void alertViewCancel(UIAlertView&) {}
    virtual void willPresentAlertView(UIAlertView&) {}
    virtual void didPresentAlertView(UIAlertView&) {}
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView&, long /*buttonIndex*/) {}
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView&, long /*buttonIndex*/) {}
};

class UIAlertView : public UIView {
public:
    UIAlertView();
    UIAlertView(const std::string& title, const std::string& message, Weak<UIAlertViewDelegate> delegate,
                const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    ~UIAlertView() override;

    static constexpr size_t MostShownMessageBytes = 64 * 1024;

    // The alerts on screen, oldest first.
    static std::vector<Ref<UIAlertView>> visibleAlertViews();

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::string& message() const { return message_; }
    void setMessage(const std::string& message);
    Weak<UIAlertViewDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UIAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    long addButtonWithTitle(const std::string& title);
    std::string buttonTitleAtIndex(long index) const;
    long numberOfButtons() const { return long(buttons_.size()); }
    long cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(long index) { cancelIndex_ = index; }
    long firstOtherButtonIndex() const;
    long destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(long index) { destructiveIndex_ = index; }
    // What the buttons are, for the keys.
    AlertButtons keyButtons() const;
    bool isVisible() const { return visible_; }

    void show();
    // Acts as if the button had been tapped: the delegate hears of the
    // click, then of the dismissal.
    void clickButtonAtIndex(long index);
    void dismissWithClickedButtonIndex(long index, bool animated);
    // The index of the button with the title, or -1.
    long indexOfButtonWithTitle(const std::string& title) const;

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override { return title_; }

private:
    void build();
    // Sizes and places the alert in area (its window's content).
    void placeIn(CGRect area);
    // The height the alert takes when it may be at most maxHeight high;
    // with apply, lays its parts out in that height.
    CGFloat layoutContent(CGFloat width, bool apply, CGFloat maxHeight);
    // The buttons' height from top down; with apply, places them there.
    CGFloat layoutButtons(CGFloat inner, bool apply, CGFloat top);
    // The title's and the message's heights in the inner width, measured
    // once a width.
    struct TextHeights {
        CGFloat width = -1;
        CGFloat title = 0;
        CGFloat message = 0;
    };
    const TextHeights& textHeights(CGFloat inner);

    std::string title_;
    std::string message_;
    Weak<UIAlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    long cancelIndex_ = -1;
    long destructiveIndex_ = -1;
    bool visible_ = false;
    bool dismissing_ = false;
    // The title and the message, scrolling when the alert is cut short.
    Ref<UIScrollView> body_;
    Ref<UILabel> titleLabel_;
    Ref<UILabel> messageLabel_;
    std::vector<Ref<UIView>> buttonViews_;
    TextHeights textHeights_;
    Ref<detail::PopupWindow> window_;
};

} // namespace zd
