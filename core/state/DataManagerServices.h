// The data manager's ways into subsystems above the core: the style sheet,
// the analytics tracker and the social-network session.
//
// The core may not include those layers, so each reaches the data manager
// through this interface, registered with DataManager::setServices() at
// start-up; services registered after the data manager exists are brought
// up to what it already asked (the style sheet, a running tracker, the
// social-network session). Every method has a stand-in body: until a
// subsystem lands and overrides its part, the call does nothing and says so
// in the log, once per method.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

// Hears how a login that a screen asked the session for ended, and of the
// end of the session. Every message is optional.
class SocialNetSessionDelegate {
public:
    virtual ~SocialNetSessionDelegate() = default;
    virtual void snDidLogin() {}
    // The login dialog failed or the person cancelled it.
    virtual void snDidNotLogin(bool cancelled) { (void)cancelled; }
    virtual void snDidLogout() {}
};

// The session with the social network that shares posts. The sharing
// subsystem derives its session from this.
class SocialNetSession : public Object {
public:
    // Handles an address the program was opened with; true when it was the
    // network's own (the end of a login).
    virtual bool handleOpenURL(const std::string& url) {
        (void)url;
        return false;
    }
    // Shows the network's dialog for the action ("oauth" is the login) with
    // its parameters; a login's outcome reaches `delegate`.
    virtual void dialog(const std::string& action, const Value& params, Weak<SocialNetSessionDelegate> delegate) {
        (void)action;
        (void)params;
        (void)delegate;
    }
    // Forgets the access token; `delegate` hears of later logins.
    virtual void logout(Weak<SocialNetSessionDelegate> delegate) { (void)delegate; }
};

class DataManagerServices {
public:
    virtual ~DataManagerServices() = default;

    // A new default style sheet made the global one, so that styles pick up
    // the current navigation-bar tint.
    virtual void installDefaultStyleSheet() { standIn("installDefaultStyleSheet"); }
    // A branded build's own sheet made the global one.
    virtual void installStyleSheet(const Ref<Object>& styleSheet) {
        (void)styleSheet;
        standIn("installStyleSheet");
    }

    virtual void startTracker(const std::string& account, double dispatchPeriodSeconds) {
        (void)account;
        (void)dispatchPeriodSeconds;
        standIn("startTracker");
    }
    virtual void stopTracker() { standIn("stopTracker"); }
    virtual void setCustomVariable(int index, const std::string& name, const std::string& value) {
        (void)index;
        (void)name;
        (void)value;
        standIn("setCustomVariable");
    }
    virtual void trackPageview(const std::string& page) {
        (void)page;
        standIn("trackPageview");
    }

    // A new session for the social-network application; null until sharing
    // is built.
    virtual Ref<SocialNetSession> makeSocialNetSession(const std::string& applicationID) {
        (void)applicationID;
        standIn("makeSocialNetSession");
        return nullptr;
    }

private:
    // Logs, the first time for each method, that a stand-in was called.
    void standIn(std::string_view method);

    std::mutex standInMutex_;
    std::vector<std::string_view> standInsTold_;
};

} // namespace zd
