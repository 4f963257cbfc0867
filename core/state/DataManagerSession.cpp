// The data manager's login state that outlives a launch: session cookies,
// stored credentials and the push account. Registering the device with the
// central service sends a request and lives in DataManagerPush.cpp.
#include "core/state/DataManager.h"

#include "core/state/SessionCookies.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPCookieStorage.h"

#include <utility>

namespace zd {

// ---- Session cookies

void DataManager::saveCookies() {
    // The archive has to be brought into cookies_ first, because the next line hands cookies_
    // itself to the preferences; the other way round, the previous archive would be written.
    archiveSessionCookies(HTTPCookieStorage::shared(), cookies_);
    userDefaults().setObject(cookies_, preference_keys::Cookies);
}

// Works from cookies_ alone and doesn't look in the preferences, so cookies_ must hold the saved
// archive before this is called.
void DataManager::restoreCookies() { restoreSessionCookies(cookies_, HTTPCookieStorage::shared()); }

// ---- Stored credentials

void DataManager::clearCredentialsForCurrentForum(std::function<void(const KeychainClearResult&)> done) {
    Value record = getCurrentForumInfo();
    if (!record.isDictionary()) return;
    std::string forumID = record["forumID"].stringValue();
    // Without a current forum, or with an empty forum id, nothing is cleared and `done` isn't
    // called.
    if (!forumID.empty()) credentials().clearForumCredentialsInBackground({forumID}, std::move(done));
}

// ---- Push account

void DataManager::readPushAccount(std::function<void(DataManager&, const std::optional<Credentials>&)> use) {
    ++pushReadsInFlight_;
    Weak<DataManager> weak = weakSelf<DataManager>();
    // A logout during the read raises pushLogouts_, so the account that arrives later counts as
    // none: a read begun at 2 that finds 3 passes `use` an empty account.
    const int logouts = pushLogouts_;
    credentials().pushAccountInBackground([weak, logouts, use = std::move(use)](std::optional<Credentials> account) {
        Ref<DataManager> me = weak.lock();
        if (!me) return;
        if (logouts != me->pushLogouts_) account.reset();
        use(*me, account);
        if (--me->pushReadsInFlight_ > 0) return;
        // The list is emptied before it runs, so a callback that calls afterPushAccountRead()
        // again adds to a fresh list and not to the one being walked.
        for (const std::function<void()>& then : std::exchange(me->afterPushRead_, {})) then();
    });
}

void DataManager::afterPushAccountRead(std::function<void()> then) {
    if (!then) return;
    // With several reads in flight the callback waits for the last of them to finish.
    if (pushReadsInFlight_ == 0) then();
    else afterPushRead_.push_back(std::move(then));
}

void DataManager::startPush() {
    if (pushIsHidden()) return;
    readPushAccount([](DataManager& data, const std::optional<Credentials>& account) {
        if (!account) return;
        data.pushUserName_ = account->username;
        data.pushPassword_ = account->password;
        data.tryingToUsePush_ = true;
    });
}

void DataManager::logoutPush(std::function<void(const KeychainClearResult&)> done) {
    if (pushIsHidden()) return;
    ++pushLogouts_;
    credentials().clearPushAccountInBackground(std::move(done));
    usingPush_ = false;
    tryingToUsePush_ = false;
    pushUserName_.clear();
    pushPassword_.clear();
}

std::string DataManager::deviceTokenDescription(const Data& token) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text = "<";
    for (size_t i = 0; i < token.size(); ++i) {
        // A space goes before bytes 4, 8 and so on: the bytes 01 02 03 04 ab give "<01020304 ab>",
        // and an empty token gives "<>".
        if (i > 0 && i % 4 == 0) text += ' ';
        text += Digits[token[i] >> 4];
        text += Digits[token[i] & 0x0F];
    }
    text += '>';
    return text;
}

} // namespace zd
