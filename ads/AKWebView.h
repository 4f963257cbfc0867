// AKWebView: the web view every ad page runs in.
//
// It remembers a person's tap on it (a touch that ends as a tap, on the
// ad), so that a navigation can tell a click from a page that moves by
// itself: only what follows a tap may leave the ad (open a screen, another
// program, the mail sheet, a vibration). One tap allows one such action:
// the first uses it up, and a tap nobody used lapses after TapLifetime
// seconds, so a page's script can neither act on a tap long past nor act
// twice on one. The ad loading forgets any tap each time a new ad shows.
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

protected:
    // A touch that ends as a tap on the ad records a tap; a touch that
    // lands, a drag that scrolls the list and a finger lifted beside the ad
    // do not.
    void tapEnded(CGPoint point) override;

private:
    // When the waiting tap was made, on the ads' monotonic counter.
    std::optional<double> tappedAt_;
};

} // namespace zd
