// RegisterRulesViewController: the forum's rules, as the registration form
// received them (HTML), at "zd://registerRulesView". Relative links in the
// rules resolve against the forum's address.
//
// The HTML comes only from the form that opens the page (setRules), never
// from the address: a link could otherwise show a page of its own making as
// the forum's rules, under the forum's address.
#pragma once

#include "lattice/navigator/LTViewController.h"

#include <string>

namespace zd {

class UIWebView;

class RegisterRulesViewController : public LTViewController {
public:
    RegisterRulesViewController();

    const std::string& rules() const { return rules_; }
    // Shows the HTML, now or once the page loads its view.
    void setRules(std::string HTML);
    const Ref<UIWebView>& webView() const { return webView_; }

    void loadView() override;

private:
    void loadRules();

    std::string rules_;
    Ref<UIWebView> webView_;
};

} // namespace zd
