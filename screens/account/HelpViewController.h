// HelpViewController: a forum's Help tab, the product's help page in a
// full-screen web view.
//
// The page comes from the central service ("<central>/help/", or the
// address setHelpPageURL gives) with the build's branded forum id, the
// program's version and the locale in its query; a build whose options
// hold "ZD_HELP_URL" shows that address as it stands. The page loads again
// each time the screen is about to show. The tab hides the navigation bar
// while it shows and gives it back, tinted, when it goes.
#pragma once

#include "lattice/navigator/LTViewController.h"

#include <string>

namespace zd {

class UIWebView;

class HelpViewController : public LTViewController {
public:
    HelpViewController();
    ~HelpViewController() override;

    // The address the page loads from, as helpAddress() builds it now.
    static std::string helpAddress();
    // The central help page (ends in "/help/"); empty puts back the
    // central service's own.
    static void setHelpPageURL(std::string url);
    static std::string helpPageURL();

    const Ref<UIWebView>& webView() const { return webView_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

private:
    Ref<UIWebView> webView_;
};

} // namespace zd
