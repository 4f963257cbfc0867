// AKWebView: the web view every ad page runs in.
//
// It remembers whether a person has touched it (the touch flag), so that a
// navigation can tell a click from a page that moves by itself: only what
// follows a touch may leave the ad. The ad loading clears the flag each time
// a new ad shows.
#pragma once

#include "platform/ui/UIWebView.h"

namespace zd {

class AKWebView : public UIWebView {
public:
    explicit AKWebView(CGRect frame);

    bool touched() const { return touched_; }
    void setTouched(bool touched) { touched_ = touched; }

    // A touch that lands here sets the flag.
    Ref<UIView> hitTest(CGPoint point, UIEvent* event) override;

private:
    bool touched_ = false;
};

} // namespace zd
