// The data manager's ways into subsystems above the core: the style sheet,
// the analytics tracker and the social-network session.
//
// The core may not include those layers, so each reaches the data manager
// through this interface, registered once at start-up with
// DataManager::setServices() before the data manager is first used. Every
// method has an empty default body: until a subsystem lands and overrides
// its part, the call does nothing.
#pragma once

#include "platform/foundation/Object.h"

#include <string>

namespace zd {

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
};

class DataManagerServices {
public:
    virtual ~DataManagerServices() = default;

    // A new default style sheet made the global one, so that styles pick up
    // the current navigation-bar tint.
    virtual void installDefaultStyleSheet() {}
    // A branded build's own sheet made the global one.
    virtual void installStyleSheet(const Ref<Object>& styleSheet) { (void)styleSheet; }

    virtual void startTracker(const std::string& account, double dispatchPeriodSeconds) {
        (void)account;
        (void)dispatchPeriodSeconds;
    }
    virtual void stopTracker() {}
    virtual void setCustomVariable(int index, const std::string& name, const std::string& value) {
        (void)index;
        (void)name;
        (void)value;
    }
    virtual void trackPageview(const std::string& page) { (void)page; }

    // A new session for the social-network application; null until sharing
    // is built.
    virtual Ref<SocialNetSession> makeSocialNetSession(const std::string& applicationID) {
        (void)applicationID;
        return nullptr;
    }
};

} // namespace zd
