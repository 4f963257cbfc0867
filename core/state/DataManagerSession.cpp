// The data manager's login state that outlives a launch: session cookies,
// stored credentials and the push account. Registering the device with the
// central service sends a request and lives in DataManagerPush.cpp.
#include "core/state/DataManager.h"

#include "core/state/SessionCookies.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPCookieStorage.h"

namespace zd {

// ---- Session cookies

void DataManager::saveCookies() {
    archiveSessionCookies(HTTPCookieStorage::shared(), cookies_);
    userDefaults().setObject(cookies_, preference_keys::Cookies);
}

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
    if (pushIsHidden()) return;
    if (std::optional<Credentials> account = credentials().pushAccount()) {
        pushUserName_ = account->username;
        pushPassword_ = account->password;
        tryingToUsePush_ = true;
    }
}

void DataManager::logoutPush() {
    if (pushIsHidden()) return;
    credentials().clearPushAccount();
    usingPush_ = false;
    tryingToUsePush_ = false;
    pushUserName_.clear();
    pushPassword_.clear();
}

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
