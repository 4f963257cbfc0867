// SocialNet: the session with the social network that posts are shared to.
//
// The app makes one at launch (unbranded builds, with a dialog site set in
// SNSettings) with the network's application id. It signs the person in
// through the in-app "oauth" dialog only, keeps the access token and its
// expiry in memory for this run, shows the network's other dialogs (the
// "feed" a post is shared through) and sends its REST and graph requests.
// A sign-in's outcome, and a logout, reach the session delegate; an
// address the program is opened with is taken as a sign-in's return only
// while a sign-in this session started waits for one. Logs never show the
// token. Main thread only.
//
//   auto session = make<SocialNet>("4242");
//   Dictionary params{{"client_id", "4242"}, {"link", link}};
//   session->dialogWithParams("feed", params, dialogDelegate);
#pragma once

#include "core/state/DataManagerServices.h"
#include "social/SNLoginDialog.h"
#include "social/SNParams.h"
#include "social/SNRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class SNDialog;

class SocialNet : public SocialNetSession, public SNLoginDialogDelegate, public SNRequestDelegate {
public:
    static constexpr const char* RedirectURL = "snconnect://success";

    explicit SocialNet(std::string appId);

    // Makes "SocialNet" and its "dialog:andParams:andDelegate:" known to the
    // class registry, for screens that cannot include this folder.
    static void registerClass();

    const std::string& appId() const { return appId_; }
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<std::string> token) { accessToken_ = std::move(token); }
    const std::optional<Date>& expirationDate() const { return expirationDate_; }
    void setExpirationDate(std::optional<Date> date) { expirationDate_ = date; }
    Ref<SocialNetSessionDelegate> sessionDelegate() const { return sessionDelegate_.lock(); }
    void setSessionDelegate(Weak<SocialNetSessionDelegate> delegate) { sessionDelegate_ = std::move(delegate); }
    const std::vector<std::string>& permissions() const { return permissions_; }

    // Signs in through the in-app dialog, asking for the permissions.
    void authorize(std::vector<std::string> permissions, Weak<SocialNetSessionDelegate> delegate);
    // A token and an expiry later than now.
    bool isSessionValid() const;
    // Whether a sign-in this session started still waits for its outcome.
    bool isWaitingForLogin() const { return waitingForLogin_; }

    // Shows the dialog for the action with the parameters, which it fills
    // in; "oauth" is the sign-in and reports to the session delegate.
    Ref<SNDialog> dialogWithParams(const std::string& action, Dictionary& params, Weak<SNDialogDelegate> delegate);
    Ref<SNDialog> dialogWithAction(const std::string& action, Weak<SNDialogDelegate> delegate);

    Ref<SNRequest> requestWithGraphPath(const std::string& path, Weak<SNRequestDelegate> delegate);
    Ref<SNRequest> requestWithGraphPath(const std::string& path, SNParams& params, Weak<SNRequestDelegate> delegate);
    Ref<SNRequest> requestWithGraphPath(const std::string& path, SNParams& params, const std::string& httpMethod,
                                        Weak<SNRequestDelegate> delegate);
    Ref<SNRequest> requestWithMethodName(const std::string& methodName, SNParams& params,
                                         const std::string& httpMethod, Weak<SNRequestDelegate> delegate);
    // Takes "method" out of the parameters and sends that REST method with
    // GET; without one, nothing.
    Ref<SNRequest> requestWithParams(SNParams& params, Weak<SNRequestDelegate> delegate);

    // The last request, sign-in dialog and other dialog, kept until the next.
    const Ref<SNRequest>& lastRequest() const { return request_; }
    const Ref<SNLoginDialog>& loginDialog() const { return loginDialog_; }
    const Ref<SNDialog>& lastDialog() const { return dialog_; }

    // SocialNetSession
    bool handleOpenURL(const std::string& url) override;
    void dialog(const std::string& action, const Value& params, Weak<SocialNetSessionDelegate> delegate) override;
    void logout(Weak<SocialNetSessionDelegate> delegate) override;

    // SNLoginDialogDelegate
    void snDialogLogin(const std::string& token, const std::optional<Date>& expirationDate) override;
    void snDialogNotLogin(bool cancelled) override;

    // SNRequestDelegate
    void requestDidFailWithError(SNRequest&, const Error&) override;

private:
    // The class registry's way in: the delegate is any object, used as a
    // dialog delegate when it is one.
    void dialogFromRegistry(std::string action, Dictionary params, Ref<Object> delegate);
    void authorizeInApp();
    Ref<SNRequest> openURL(const std::string& url, SNParams& params, const std::string& httpMethod,
                           Weak<SNRequestDelegate> delegate);
    std::string loginReturnPrefix() const;
    // The sign-in dialog on show, closed without a word: the return that
    // arrived from outside decides.
    void closeWaitingLoginDialog();

    std::string appId_;
    std::optional<std::string> accessToken_;
    std::optional<Date> expirationDate_;
    Weak<SocialNetSessionDelegate> sessionDelegate_;
    std::vector<std::string> permissions_;
    Ref<SNRequest> request_;
    Ref<SNLoginDialog> loginDialog_;
    Ref<SNDialog> dialog_;
    bool waitingForLogin_ = false;
};

} // namespace zd
