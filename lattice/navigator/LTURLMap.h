// LTURLMap: the registry that turns zd:// URL texts into objects.
//
// The application registers each screen class under a pattern with a
// navigation mode ("zd://threadTableView/(initWithThreadID:)" creates a
// ThreadTableViewController at every open); screens add and remove patterns
// of their own at run time, some aimed at themselves. The navigator asks the
// map for the object behind a URL, for its mode and transition, and whether
// a URL belongs to another application. The most specific pattern wins; "*"
// catches what nothing else matches. Shared screens are kept per exact URL
// text, without being owned: a kept screen that has gone is made again.
//
// A URL's fragment can call a method on an open screen ("#refresh"), but
// only a URL action its class exported (LTURLExports): links in forum posts
// reach this map, so it never calls an arbitrary method. Any other fragment
// is ignored with a log line. Main thread only.
#pragma once

#include "lattice/navigator/LTURLNavigatorPattern.h"
#include "lattice/navigator/LTURLTarget.h"
#include "platform/foundation/Value.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zd {

class LTParsedURL;
class LTURLGeneratorPattern;

class LTURLMap : public Object {
public:
    LTURLMap();
    ~LTURLMap() override;

    // ---- Registration. An empty selector is worked out from the pattern;
    // an empty parent means none.
    void fromToObject(std::string_view URL, LTURLTarget target);
    void fromToObjectSelector(std::string_view URL, LTURLTarget target, std::string_view selector);
    void fromToViewController(std::string_view URL, LTURLTarget target);
    void fromToViewControllerSelector(std::string_view URL, LTURLTarget target, std::string_view selector);
    void fromToViewControllerTransition(std::string_view URL, LTURLTarget target, int transition);
    void fromParentToViewControllerSelectorTransition(std::string_view URL, std::string_view parent,
                                                      LTURLTarget target, std::string_view selector, int transition);
    void fromToSharedViewController(std::string_view URL, LTURLTarget target);
    void fromToSharedViewControllerSelector(std::string_view URL, LTURLTarget target, std::string_view selector);
    void fromParentToSharedViewController(std::string_view URL, std::string_view parent, LTURLTarget target);
    // from:parent:toSharedViewController:selector:
    void from(std::string_view URL, std::string_view parent, LTURLTarget target, std::string_view selector);
    void fromToModalViewController(std::string_view URL, LTURLTarget target);
    void fromToModalViewControllerSelector(std::string_view URL, LTURLTarget target, std::string_view selector);
    void fromToModalViewControllerTransition(std::string_view URL, LTURLTarget target, int transition);
    void fromParentToModalViewControllerSelectorTransition(std::string_view URL, std::string_view parent,
                                                           LTURLTarget target, std::string_view selector,
                                                           int transition);
    // Generator patterns: URLs built from objects of the class.
    void fromToURL(std::string_view className, std::string_view URL);
    void fromNameToURL(std::string_view className, std::string_view name, std::string_view URL);

    // ---- Lookup
    // The kept object for the exact text (unless the pattern is asked for),
    // else what the matching pattern makes; a shared screen is kept.
    Ref<Object> objectForURL(std::string_view URL, const Dictionary* query = nullptr,
                             Ref<LTURLNavigatorPattern>* pattern = nullptr);
    // Calls the method the URL's fragment names on the target (see above).
    Ref<Object> dispatchURL(std::string_view URL, const Ref<Object>& target, const Dictionary* query = nullptr);
    LTNavigationMode navigationModeForURL(std::string_view URL);
    int transitionForURL(std::string_view URL);
    // The most specific pattern matching, else "*" (or null).
    Ref<LTURLNavigatorPattern> matchObjectPattern(const LTParsedURL& URL);

    bool isWebURL(const LTParsedURL& URL) const;
    bool isExternalURL(const LTParsedURL& URL) const;
    bool isOtherApplicationURL(const LTParsedURL& URL) const;
    bool isSchemeSupported(std::string_view scheme) const;
    void registerScheme(std::string_view scheme);

    // The hosts whose URLs always go to other applications (the platform's
    // maps service and application store).
    const std::vector<std::string>& externalHosts() const { return externalHosts_; }
    void setExternalHosts(std::vector<std::string> hosts) { externalHosts_ = std::move(hosts); }

    // The URL a generator pattern of the object's class (or the nearest
    // ancestor with one) builds; empty when none has one.
    std::string URLForObject(const LTURLTarget& object, std::string_view name = {}) const;
    static std::string keyForClass(std::string_view className, std::string_view name);

    // ---- Objects and removal
    void setObjectForURL(const Ref<Object>& object, std::string_view URL);
    void removeObjectForURL(std::string_view URL);
    // Forgets the object kept for the URL when it has gone; a live one stays.
    void forgetObjectForURLIfGone(std::string_view URL) { keptObject(std::string(URL)); }
    void removeAllObjects();
    // Forgets the kept object and the first object pattern of that text.
    void removeURL(std::string_view URL);
    void removeObject(const Ref<Object>& object);

private:
    Ref<LTURLNavigatorPattern> add(std::string_view URL, LTURLTarget target, LTNavigationMode mode,
                                   std::string_view parent, std::string_view selector, int transition);
    void addObjectPattern(const Ref<LTURLNavigatorPattern>& pattern, std::string_view URL);
    void addStringPattern(const Ref<LTURLGeneratorPattern>& pattern, std::string_view URL, std::string_view name);
    Ref<Object> keptObject(const std::string& URL);

    std::unordered_map<std::string, Weak<Object>> objectMappings_;
    std::vector<Ref<LTURLNavigatorPattern>> objectPatterns_;
    std::vector<Ref<LTURLNavigatorPattern>> fragmentPatterns_;
    std::map<std::string, Ref<LTURLGeneratorPattern>, std::less<>> stringPatterns_;
    std::set<std::string, std::less<>> schemes_;
    Ref<LTURLNavigatorPattern> defaultObjectPattern_;
    bool invalidPatterns_ = false;
    std::vector<std::string> externalHosts_;
};

} // namespace zd
