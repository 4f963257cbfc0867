// SNLoginDialog: the sign-in page ("oauth") in the dialog panel.
//
// The page ends at "snconnect://success#access_token=...&expires_in=..."
// (or "snconnect://cancel..."); the dialog reads the token and its
// lifetime from that address and hands them to its login delegate, the
// session. A success without a token, or with a lifetime that is no whole
// number, counts as a cancel; a cancel with an error code, or a page that
// fails, is a failure. Every ending reaches the login delegate.
#pragma once

#include "platform/foundation/Value.h"
#include "social/SNDialog.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

class SNLoginDialogDelegate {
public:
    virtual ~SNLoginDialogDelegate() = default;
    // The expiry is nothing when the page named no lifetime, the distant
    // future for a lifetime of 0.
    virtual void snDialogLogin(const std::string& token, const std::optional<Date>& expirationDate) = 0;
    virtual void snDialogNotLogin(bool cancelled) = 0;
};

class SNLoginDialog : public SNDialog {
public:
    // The date a token that never expires carries.
    static constexpr Date DistantFuture{64092211200.0};

    SNLoginDialog(std::string url, Dictionary loginParams, Weak<SNLoginDialogDelegate> loginDelegate);

    // The expiry a lifetime in seconds gives: the distant future for 0,
    // else now plus that many seconds.
    static Date expiryFromLifetime(std::int64_t seconds);

    // SNDialog
    void dialogDidSucceed(const std::string& url) override;
    void dialogDidCancel(const std::optional<std::string>& url) override;
    void dismissWithError(const Error& error, bool animated) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const Error& error) override;

private:
    Weak<SNLoginDialogDelegate> loginDelegate_;
};

} // namespace zd
