// HouseAd: the forum's own advertisement in a list, a page the add-on
// serves at "<forum>/zendrel/ad.php?p=<place>" ("fb" under a forum's
// threads, "tt" and "tb" above and below a thread's posts).
//
// The list shows it as a web view row as wide as the screen. The screen
// that shows one is the view's delegate and answers its navigation
// questions with shouldStartLoad, so that a link the person follows opens
// as content while the ad stays where it is; it clears the view's delegate
// when it goes.
#pragma once

#include "platform/ui/UIWebView.h"

#include <string>

namespace zd {

class HouseAd {
public:
    static constexpr CGFloat Height = 200;

    // Loading the current forum's ad for the place.
    static Ref<UIWebView> makeView(const std::string& place, long tag, const Ref<UIWebViewDelegate>& delegate);
    // As ContentWebViewDelegate answers: a tapped link goes to
    // LTOpenContentURL, the ad's own page loads, nothing else; the ad's
    // own scripts do not run.
    static bool shouldStartLoad(UIWebView& webView, const URLRequest& request, UIWebViewNavigationType type);
};

} // namespace zd
