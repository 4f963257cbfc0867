// The data manager's login state that outlives a launch: session cookies,
// stored credentials and the push account.
#include "core/DataManager.h"

#include "core/BuildFlags.h"
#include "core/SessionCookies.h"
#include "core/ZDFormDataRequest.h"
#include "net/NKFormDataRequest.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPCookieStorage.h"

namespace zd {
namespace {

// Branded builds may switch push off altogether.
bool pushIsHidden(const Value& options) { return options.contains("ZD_HIDE_PUSH_NOTIFICATIONS"); }

} // namespace

// ---- Session cookies

void DataManager::saveCookies() {
    // The snapshot in cookies_ is refreshed first and then stored; the other way round, the
    // previous snapshot would be stored.
    archiveSessionCookies(HTTPCookieStorage::shared(), cookies_);
    userDefaults().setObject(cookies_, preference_keys::Cookies);
}

// Reads cookies_ alone, so the member has to hold the saved cookies before this is called.
void DataManager::restoreCookies() { restoreSessionCookies(cookies_, HTTPCookieStorage::shared()); }

// ---- Stored credentials

void DataManager::clearCredentialsForCurrentForum() {
    Value record = getCurrentForumInfo();
    if (!record.isDictionary()) return;
    std::string forumID = record["forumID"].stringValue();
    if (!forumID.empty()) credentials().clearForumCredentials(forumID);
}

// ---- Push account

void DataManager::startPush() {
    if (pushIsHidden(options_)) return;
    // Only loads the account and marks the attempt; usingPush_ waits for the token in
    // initPushWithToken().
    if (std::optional<Credentials> account = credentials().pushAccount()) {
        pushUserName_ = account->username;
        pushPassword_ = account->password;
        tryingToUsePush_ = true;
    }
}

void DataManager::initPushWithToken(const Data& token) {
    if (pushIsHidden(options_)) {
        tryingToUsePush_ = false;
        usingPush_ = false;
        return;
    }
    deviceToken_ = token;
    // Cleared before the lookup, so without a stored account the new token is kept but push counts
    // as unused; tryingToUsePush_ stays as it was.
    usingPush_ = false;
    std::optional<Credentials> account = credentials().pushAccount();
    if (!account) return;
    usingPush_ = true;
    tryingToUsePush_ = true;
    pushUserName_ = account->username;
    pushPassword_ = account->password;
    // Branded builds stop here, with both flags and the account set but no request sent to the
    // central service.
    if (zdIsBranded) return;

    // A plain form request: no client fields, the library's time-out, no
    // retries; nobody listens for the reply.
    Ref<NKFormDataRequest> request = NKFormDataRequest::requestWithURL(
        URL::parse(ZDFormDataRequest::centralServiceURL()).value_or(URL()));
    request->setPostValue("push", "cmd");
    request->setPostValue(pushUserName_, "username");
    request->setPostValue(pushPassword_, "password");
    request->setPostValue(deviceTokenDescription(deviceToken_), "token");
    request->setPostValue(1, "active");
    request->startAsynchronous();
}

void DataManager::logoutPush() {
    // Where push is hidden nothing is cleared, not even the stored account. Otherwise the account
    // goes from the store and from memory, while the device token is kept.
    if (pushIsHidden(options_)) return;
    credentials().clearPushAccount();
    usingPush_ = false;
    tryingToUsePush_ = false;
    pushUserName_.clear();
    pushPassword_.clear();
}

// Two hex digits per byte, high half first, with a blank between groups of four bytes: de ad be ef
// 01 gives "<deadbeef 01>", and an empty token gives "<>".
std::string DataManager::deviceTokenDescription(const Data& token) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text = "<";
    for (size_t i = 0; i < token.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        text += Digits[token[i] >> 4];
        text += Digits[token[i] & 0x0F];
    }
    text += '>';
    return text;
}

} // namespace zd
