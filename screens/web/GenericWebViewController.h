// GenericWebViewController: a web page as a tab or a pushed screen.
//
// Made from a URL-map query: "url" (on a tablet "ipadurl" when given), a
// "title" whose "_" stand for blanks, a tab "image" from the bundle,
// "hidenavbar" to hide the navigation bar while it shows and "tag" for its
// view. The page is asked for the first time the screen appears, once; the
// screen keeps its own title whatever the page calls itself. No path of the
// program names it; a path that does (an extra tab) gives a web tab.
#pragma once

#include "lattice/web/LTWebController.h"

#include <optional>
#include <string>

namespace zd {

class GenericWebViewController : public LTWebController {
public:
    GenericWebViewController(const std::string& navigatorURL, const Value& query);

    const std::string& url() const { return url_; }
    const std::string& tabTitle() const { return tabTitle_; }
    bool hidesNavBar() const { return hideNavBar_; }
    bool isLoaded() const { return loaded_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;

protected:
    void pageTitleDidArrive(const std::string&) override {}

private:
    std::string url_;
    std::string tabTitle_;
    bool hideNavBar_ = false;
    bool loaded_ = false;
    std::optional<long> tag_;
};

} // namespace zd
