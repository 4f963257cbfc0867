#include "social/SNLoginDialog.h"

#include "platform/foundation/Clock.h"
#include "social/detail/ReturnParameters.h"

namespace zd {

SNLoginDialog::SNLoginDialog(std::string url, Dictionary loginParams, Weak<SNLoginDialogDelegate> loginDelegate)
    : SNDialog(std::move(url), std::move(loginParams), {}), loginDelegate_(std::move(loginDelegate)) {}

Date SNLoginDialog::expiryFromLifetime(std::int64_t seconds) {
    if (seconds == 0) return DistantFuture;
    return Date{Clock::now().seconds + static_cast<double>(seconds)};
}

void SNLoginDialog::dialogDidSucceed(const std::string& url) {
    const std::string token = getStringFromUrl(url, "access_token").value_or("");
    const std::optional<std::string> lifetime = getStringFromUrl(url, "expires_in");
    const std::optional<std::int64_t> seconds = lifetime ? social::lifetimeSeconds(*lifetime) : std::nullopt;
    if (token.empty() || (lifetime && !seconds)) {
        dialogDidCancel(url);
        return;
    }
    std::optional<Date> expiry;
    if (seconds) expiry = expiryFromLifetime(*seconds);
    Ref<SNLoginDialog> keep = self<SNLoginDialog>();
    if (Ref<SNLoginDialogDelegate> listener = loginDelegate_.lock()) listener->snDialogLogin(token, expiry);
    dismissWithSuccess(true, true);
}

void SNLoginDialog::dialogDidCancel(const std::optional<std::string>&) {
    Ref<SNLoginDialog> keep = self<SNLoginDialog>();
    dismissWithSuccess(false, true);
    if (Ref<SNLoginDialogDelegate> listener = loginDelegate_.lock()) listener->snDialogNotLogin(true);
}

// A page that fails and a cancel the network gives an error code both end
// here: the session must hear either, or it waits for good.
void SNLoginDialog::dismissWithError(const Error& error, bool animated) {
    Ref<SNLoginDialog> keep = self<SNLoginDialog>();
    SNDialog::dismissWithError(error, animated);
    if (Ref<SNLoginDialogDelegate> listener = loginDelegate_.lock()) listener->snDialogNotLogin(false);
}

void SNLoginDialog::webViewDidFailLoadWithError(UIWebView& webView, const Error& error) {
    if (error.domain() == "NSURLErrorDomain" && error.code() == -999) return;
    SNDialog::webViewDidFailLoadWithError(webView, error);
}

} // namespace zd
