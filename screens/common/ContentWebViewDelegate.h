// ContentWebViewDelegate: the navigation answers of a web view that shows
// content from the forum or its members (the rules, the help page, a house
// ad, a post's video).
//
// Such a page goes nowhere by itself. A link the person taps goes through
// the content-link gate (LTOpenContentURL) and the page stays. Otherwise
// the view follows only its own page: the load the application asked for
// and the server's redirects of it, which the engine reports once the
// view's address is already theirs. A page's script, a refresh or a frame
// that would take the view anywhere else, to "mailto:" or to an application
// path, is refused. The views of the forum's own HTML (the rules, a house
// ad) also turn off its scripts (UIWebView::setAllowsPageScripts), so the
// page cannot call out either.
//
// A post's video plays in a frame of its own, which must load and run its
// player: framedPage() lets a page's frames load web addresses. The engine
// says which frame a load is for only once its reply comes, so a view with
// this delegate keeps its page (UIWebView::setKeepsItsPage): a refresh or a
// frame's script cannot move the page itself anywhere untapped.
#pragma once

#include "platform/ui/UIWebView.h"

namespace zd {

class ContentWebViewDelegate : public UIWebViewDelegate {
public:
    // One answers for every such view (a web view holds its delegate weakly).
    static const Ref<ContentWebViewDelegate>& shared();
    static const Ref<ContentWebViewDelegate>& framedPage();

    explicit ContentWebViewDelegate(bool framesLoad) : framesLoad_(framesLoad) {}

    static bool shouldStartLoad(UIWebView& webView, const URLRequest& request, UIWebViewNavigationType type);
    // Whether the navigation is the view's own page: the address the view
    // is loading or shows.
    static bool isOwnPage(UIWebView& webView, const URLRequest& request);

    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;

private:
    bool framesLoad_;
};

} // namespace zd
