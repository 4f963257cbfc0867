// What start-up asks of the subsystems above the core: the navigator and its
// URL map, the cached loader and the rating prompt.
//
// The core may not include those layers, so the application object reaches
// them through this interface, registered once with
// ZendrelApplication::setServices() before the launch. Every method has a
// default that does nothing (restoring restores nothing), so until a
// subsystem lands and overrides its part, start-up runs through it and
// opens nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zd {

// One entry of the URL map: a zd:// pattern and the screen class the
// navigator makes for it. Classes are named as the class registry knows
// them; an initialiser in the pattern ("(initWithForumID:)") or in
// `selector` is a registered initialiser of that class. Each folder of
// screens declares its own beside them (its register…Screens()); the texts
// are literals, living as long as the program.
struct URLMapRegistration {
    enum class Kind {
        ViewController, // a new screen for every opening
        Shared,         // one screen per path, kept
        Modal,          // presented modally
    };
    std::string_view pattern = {};
    std::string_view className = {};
    Kind kind = Kind::ViewController;
    std::string_view selector = {};
    int transition = 0;
    // Links in content (posts, styled rows) may open it.
    bool contentLinks = false;

    friend bool operator==(const URLMapRegistration&, const URLMapRegistration&) = default;
};

class ApplicationServices {
public:
    virtual ~ApplicationServices() = default;

    // ---- The cached loader
    // 0 lifts the limit on the length of a loaded reply.
    virtual void setLoaderMaxContentLength(std::uint64_t length) { (void)length; }
    virtual void removeAllCachedResponses(bool fromDisk) { (void)fromDisk; }

    // ---- The navigator
    virtual void setSupportsShakeToReload(bool supports) { (void)supports; }
    virtual void setHideCopyLink(bool hide) { (void)hide; }
    // 1 saves the open screens at background and termination, 0 never.
    virtual void setPersistenceMode(int mode) { (void)mode; }
    virtual void registerURLMapping(const URLMapRegistration& registration) { (void)registration; }
    // Opens the screens of the saved history; true when one was opened.
    virtual bool restoreViewControllers() { return false; }
    virtual void openURLAction(const std::string& url, bool animated) {
        (void)url;
        (void)animated;
    }

    // ---- The rating prompt
    // Each launch (or return) counts as a use; `significant` lets this one
    // show the rating alert.
    virtual void ratingPromptAppLaunched(bool significant, const std::string& forumName, const std::string& appID) {
        (void)significant;
        (void)forumName;
        (void)appID;
    }
    virtual void ratingPromptAppEnteredForeground(bool significant, const std::string& forumName,
                                                  const std::string& appID) {
        (void)significant;
        (void)forumName;
        (void)appID;
    }
};

} // namespace zd
