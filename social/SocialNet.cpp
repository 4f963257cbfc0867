/*
 * Runs sign-in, logout, dialogs and requests for one application id around a shared token, its
 * expiry and a waiting flag. authorize() and an "oauth" dialog raise the flag and show a sign-in
 * dialog; the outcome comes from that dialog or through handleOpenURL(), and both end in
 * snDialogLogin() or snDialogNotLogin(), which lower the flag and tell the session delegate.
 * Requests pass through openURL(), which adds the held token only while isSessionValid() holds;
 * dialogs other than sign-in follow the same rule.
 */
#include "social/SocialNet.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/StringEncoding.h"
#include "platform/net/URL.h"
#include "social/SNSettings.h"
#include "social/detail/ReturnParameters.h"

#include <cstdio>

namespace zd {

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

// Leaves one slash at the join: "x/" with "/me", "x" with "me" and "x/" with "me" all give "x/me".
// An empty base gives "/me", which names no host, so SNRequest::connect() fails it.
std::string endpoint(const std::string& base, const std::string& path) {
    if (!base.empty() && base.back() == '/' && !path.empty() && path.front() == '/') return base + path.substr(1);
    if ((base.empty() || base.back() != '/') && (path.empty() || path.front() != '/')) return base + "/" + path;
    return base + path;
}

std::string dialogURL(const std::string& action) {
    return endpoint(SNSettings::shared().dialogBaseURL, "dialog/" + action);
}

} // namespace

SocialNet::SocialNet(std::string appId) : appId_(std::move(appId)) {}

void SocialNet::registerClass() {
    ClassRegistry::shared().registerMethod("SocialNet", "dialog:andParams:andDelegate:", &SocialNet::dialogFromRegistry);
}

// The expiry must lie strictly after now, and a token stored without an expiry does not count.
bool SocialNet::isSessionValid() const {
    return accessToken_ && expirationDate_ && expirationDate_->seconds > Clock::now().seconds;
}

// ---- Signing in

void SocialNet::authorize(std::vector<std::string> permissions, Weak<SocialNetSessionDelegate> delegate) {
    permissions_ = std::move(permissions);
    sessionDelegate_ = std::move(delegate);
    authorizeInApp();
}

// Only the in-app dialog signs in: nothing hands the sign-in to another
// program, so no outside address can carry a token back unasked.
void SocialNet::authorizeInApp() {
    Dictionary params{{"client_id", appId_},
                      {"type", "user_agent"},
                      {"redirect_uri", RedirectURL},
                      {"display", "touch"},
                      {"sdk", "2"}};
    if (!permissions_.empty()) params.set("scope", joined(permissions_));
    loginDialog_ = make<SNLoginDialog>(dialogURL("oauth"), std::move(params), weakSelf<SocialNet>());
    // Raised before show(), so an outcome reported during show() is not overwritten here.
    waitingForLogin_ = true;
    loginDialog_->show();
}

void SocialNet::closeWaitingLoginDialog() {
    // authorize() leaves its dialog in loginDialog_ and an "oauth" dialogWithParams() in dialog_,
    // so both are tried; the cast passes over null and over other dialogs such as "feed", which
    // stay open.
    for (Ref<SNDialog> dialog : {Ref<SNDialog>(loginDialog_), dialog_})
        if (std::dynamic_pointer_cast<SNLoginDialog>(dialog) && !dialog->loadingURL().empty()) dialog->dismiss(false);
}

std::string SocialNet::loginReturnPrefix() const { return "sn" + appId_ + "://authorize"; }

bool SocialNet::handleOpenURL(const std::string& url) {
    if (!url.starts_with(loginReturnPrefix())) return false;
    if (!waitingForLogin_) {
        zlog("SocialNet: a sign-in return arrived while no sign-in waits for one; ignored");
        return false;
    }
    const Dictionary params = social::returnParameters(url);
    const std::string token = params["access_token"].stringValue();
    // A lifetime that is no number could mean anything: no token is taken
    // on it.
    const Value* lifetime = params.find("expires_in");
    // A missing lifetime counts as 0, which gives the distant future; "3600" gives now plus an
    // hour; one that is no number leaves this empty, and the token is not taken.
    const std::optional<std::int64_t> seconds =
        lifetime ? social::lifetimeSeconds(lifetime->stringValue()) : std::optional<std::int64_t>(0);
    if (!token.empty() && seconds) {
        closeWaitingLoginDialog();
        snDialogLogin(token, SNLoginDialog::expiryFromLifetime(*seconds));
        return true;
    }
    const std::string error = params["error"].stringValue();
    // These two errors start the sign-in again in the app, with the permissions and delegate
    // already held; the delegate hears nothing yet.
    if (error == "service_disabled_use_browser" || error == "service_disabled") {
        closeWaitingLoginDialog();
        authorizeInApp();
        return true;
    }
    // "access_denied", or no error at all, is a cancel; an "error_code" beside it makes it a
    // failure, as does another error.
    const bool cancelled = !params.contains("error_code") && (error.empty() || error == "access_denied");
    closeWaitingLoginDialog();
    snDialogNotLogin(cancelled);
    return true;
}

void SocialNet::snDialogLogin(const std::string& token, const std::optional<Date>& expirationDate) {
    waitingForLogin_ = false;
    accessToken_ = token;
    expirationDate_ = expirationDate;
    // Told last, so the listener already finds the new token and expiry in place.
    if (Ref<SocialNetSessionDelegate> listener = sessionDelegate()) listener->snDidLogin();
}

void SocialNet::snDialogNotLogin(bool cancelled) {
    waitingForLogin_ = false;
    if (Ref<SocialNetSessionDelegate> listener = sessionDelegate()) listener->snDidNotLogin(cancelled);
}

// ---- Logging out

void SocialNet::logout(Weak<SocialNetSessionDelegate> delegate) {
    sessionDelegate_ = std::move(delegate);
    SNParams params;
    // The token, still held, goes with the request; it is cleared next.
    requestWithMethodName("auth.expireSession", params, "GET", {});
    // A token that was still valid is by now copied into the request: openURL() put it in the
    // parameters and connect() wrote it into the address.
    accessToken_.reset();
    expirationDate_.reset();
    if (std::optional<URL> loginHost = URL::parse(SNSettings::shared().loginHostURL)) {
        HTTPCookieStorage& cookies = HTTPCookieStorage::shared();
        for (const HTTPCookie& cookie : cookies.cookiesForURL(*loginHost)) cookies.deleteCookie(cookie);
    }
    if (Ref<SocialNetSessionDelegate> listener = sessionDelegate()) listener->snDidLogout();
}

void SocialNet::requestDidFailWithError(SNRequest&, const Error&) { zlog("Failed to expire the session"); }

// ---- Dialogs

Ref<SNDialog> SocialNet::dialogWithAction(const std::string& action, Weak<SNDialogDelegate> delegate) {
    Dictionary params;
    return dialogWithParams(action, params, std::move(delegate));
}

Ref<SNDialog> SocialNet::dialogWithParams(const std::string& action, Dictionary& params,
                                          Weak<SNDialogDelegate> delegate) {
    dialog_ = nullptr;
    const std::string address = dialogURL(action);
    // These are written into the caller's own dictionary and replace values it set under the same
    // keys.
    params.set("display", "touch");
    params.set("sdk", "2");
    params.set("redirect_uri", RedirectURL);
    if (action == "oauth") {
        params.set("type", "user_agent");
        // The delegate passed in is not used here, as the session itself hears the outcome.
        // "client_id" and "scope" come only from the caller's parameters.
        auto login = make<SNLoginDialog>(address, params, weakSelf<SocialNet>());
        waitingForLogin_ = true;
        dialog_ = login;
    } else {
        params.set("app_id", appId_);
        // The token goes with its percent escapes undone, "a%7Cb" as "a|b", while openURL() passes
        // it on as held.
        if (isSessionValid()) params.set("access_token", percentUnescapeBytes(*accessToken_));
        dialog_ = make<SNDialog>(address, params, std::move(delegate));
    }
    dialog_->show();
    return dialog_;
}

void SocialNet::dialog(const std::string& action, const Value& params, Weak<SocialNetSessionDelegate> delegate) {
    Dictionary filled = params.isDictionary() ? params.dictionary() : Dictionary{};
    // For another action the delegate is dropped and the session delegate stays as it was.
    if (action == "oauth") sessionDelegate_ = std::move(delegate);
    dialogWithParams(action, filled, {});
}

void SocialNet::dialogFromRegistry(std::string action, Dictionary params, Ref<Object> delegate) {
    dialogWithParams(action, params, Weak<SNDialogDelegate>(std::dynamic_pointer_cast<SNDialogDelegate>(delegate)));
}

// ---- Requests

Ref<SNRequest> SocialNet::openURL(const std::string& url, SNParams& params, const std::string& httpMethod,
                                  Weak<SNRequestDelegate> delegate) {
    params.set("format", std::string("json"));
    params.set("sdk", std::string("ios"));
    params.set("sdk_version", std::string("2"));
    if (isSessionValid()) params.set("access_token", *accessToken_);
    // Replacing request_ does not stop the previous request, which SNRequest's own list keeps
    // alive until it ends.
    request_ = SNRequest::getRequestWithParams(params, httpMethod, std::move(delegate), url);
    request_->connect();
    return request_;
}

Ref<SNRequest> SocialNet::requestWithGraphPath(const std::string& path, Weak<SNRequestDelegate> delegate) {
    SNParams params;
    return requestWithGraphPath(path, params, "GET", std::move(delegate));
}

Ref<SNRequest> SocialNet::requestWithGraphPath(const std::string& path, SNParams& params,
                                               Weak<SNRequestDelegate> delegate) {
    return requestWithGraphPath(path, params, "GET", std::move(delegate));
}

Ref<SNRequest> SocialNet::requestWithGraphPath(const std::string& path, SNParams& params,
                                               const std::string& httpMethod, Weak<SNRequestDelegate> delegate) {
    return openURL(endpoint(SNSettings::shared().graphBaseURL, path), params, httpMethod, std::move(delegate));
}

Ref<SNRequest> SocialNet::requestWithMethodName(const std::string& methodName, SNParams& params,
                                                const std::string& httpMethod, Weak<SNRequestDelegate> delegate) {
    return openURL(endpoint(SNSettings::shared().restBaseURL, "method/" + methodName), params, httpMethod,
                   std::move(delegate));
}

Ref<SNRequest> SocialNet::requestWithParams(SNParams& params, Weak<SNRequestDelegate> delegate) {
    std::optional<std::string> method = params.text("method");
    if (!method) {
        zlog("API Method must be specified");
        return nullptr;
    }
    // The name travels in the path, so it leaves the query: "friends.get" goes to
    // "method/friends.get". The caller's parameters lose it too, so reusing them needs "method"
    // set again.
    params.erase("method");
    return requestWithMethodName(*method, params, "GET", std::move(delegate));
}

} // namespace zd
