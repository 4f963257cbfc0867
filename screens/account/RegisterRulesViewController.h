// RegisterRulesViewController: the forum's rules, as the registration form
// received them (HTML), at "zd://registerRulesView". Relative links in the
// rules resolve against the forum's address.
#pragma once

#include "lattice/navigator/LTViewController.h"

#include <string>

namespace zd {

class UIWebView;

class RegisterRulesViewController : public LTViewController {
public:
    // The query's "rules".
    explicit RegisterRulesViewController(const Value& query);

    const std::string& rules() const { return rules_; }
    const Ref<UIWebView>& webView() const { return webView_; }

    void loadView() override;

private:
    std::string rules_;
    Ref<UIWebView> webView_;
};

} // namespace zd
