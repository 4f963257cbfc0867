// AKWebView: the web view every ad page runs in.
//
// It remembers a person's tap on it, so that a navigation can tell a click
// from a page that moves by itself: only what follows a tap may leave the
// ad (open a screen, another program, the mail sheet, a vibration). One tap
// allows one such action: the first uses it up, and a tap nobody used lapses
// after TapLifetime seconds, so a page's script can neither act on a tap
// long past nor act twice on one. The ad loading forgets any tap each time
// a new ad shows.
#pragma once

#include "platform/ui/UIWebView.h"

#include <optional>

namespace zd {

class AKWebView : public UIWebView {
public:
    static constexpr double TapLifetime = 2.0;

    explicit AKWebView(CGRect frame);

    // Whether a tap is waiting to be used.
    bool touched() const;
    // Uses the waiting tap up: whether there was one.
    bool consumeTouch();
    // true records a tap now (as a touch would), false forgets a waiting one.
    void setTouched(bool touched);

    // A touch that lands here records a tap.
    Ref<UIView> hitTest(CGPoint point, UIEvent* event) override;

private:
    // When the waiting tap was made, on the ads' monotonic counter.
    std::optional<double> tappedAt_;
};

} // namespace zd
