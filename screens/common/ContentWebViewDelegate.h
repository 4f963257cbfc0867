// ContentWebViewDelegate: the navigation answers of a web view that shows
// content from the forum or its members (the rules, the help page, a house
// ad, a post's video).
//
// The view loads its own page and whatever that page brings with it over
// the web (http, https, about:). A link the person taps goes through the
// content-link gate (LTOpenContentURL) and the page stays. Anything else
// is refused: a page's script that sends the view to "mailto:" or to an
// application path starts no other program and opens no screen.
#pragma once

#include "platform/ui/UIWebView.h"

namespace zd {

class ContentWebViewDelegate : public UIWebViewDelegate {
public:
    // One answers for every such view (a web view holds its delegate weakly).
    static const Ref<ContentWebViewDelegate>& shared();

    static bool shouldStartLoad(const URLRequest& request, UIWebViewNavigationType type);

    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView&, const URLRequest& request,
                                                         UIWebViewNavigationType type) override {
        return shouldStartLoad(request, type);
    }
};

} // namespace zd
