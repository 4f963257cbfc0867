#include "social/SNLoginDialog.h"

#include "platform/foundation/Clock.h"

#include <cstdlib>

namespace zd {

SNLoginDialog::SNLoginDialog(std::string url, Dictionary loginParams, Weak<SNLoginDialogDelegate> loginDelegate)
    : SNDialog(std::move(url), std::move(loginParams), {}), loginDelegate_(std::move(loginDelegate)) {}

std::optional<Date> SNLoginDialog::expiryFromLifetime(const std::optional<std::string>& expiresIn) {
    if (!expiresIn) return std::nullopt;
    const long long seconds = std::atoll(expiresIn->c_str());
    if (seconds == 0) return DistantFuture;
    return Date{Clock::now().seconds + static_cast<double>(seconds)};
}

void SNLoginDialog::dialogDidSucceed(const std::string& url) {
    std::optional<std::string> token = getStringFromUrl(url, "access_token=");
    std::optional<Date> expiry = expiryFromLifetime(getStringFromUrl(url, "expires_in="));
    if (!token || token->empty()) {
        dialogDidCancel(url);
        return;
    }
    Ref<SNLoginDialog> keep = self<SNLoginDialog>();
    if (Ref<SNLoginDialogDelegate> listener = loginDelegate_.lock()) listener->snDialogLogin(*token, expiry);
    dismissWithSuccess(true, true);
}

void SNLoginDialog::dialogDidCancel(const std::optional<std::string>&) {
    Ref<SNLoginDialog> keep = self<SNLoginDialog>();
    dismissWithSuccess(false, true);
    if (Ref<SNLoginDialogDelegate> listener = loginDelegate_.lock()) listener->snDialogNotLogin(true);
}

void SNLoginDialog::webViewDidFailLoadWithError(UIWebView& webView, const Error& error) {
    if (error.domain() == "NSURLErrorDomain" && error.code() == -999) return;
    if (error.domain() == WebKitErrorDomain && error.code() == WebKitErrorFrameLoadInterrupted) return;
    Ref<SNLoginDialog> keep = self<SNLoginDialog>();
    SNDialog::webViewDidFailLoadWithError(webView, error);
    if (Ref<SNLoginDialogDelegate> listener = loginDelegate_.lock()) listener->snDialogNotLogin(false);
}

} // namespace zd
