/*
 * Every registration ends in addObjectPattern or addStringPattern, which compile the pattern, note
 * its scheme and file it by kind. Lookups parse the URL text, take the first match from a list
 * sorted when it is next needed, and let that pattern make or call the object. Fragment patterns
 * sit in a list of their own that only dispatchURL reads. Generator patterns run the other way,
 * from an object's class to a URL. Kept objects are held weakly, so each use has to allow for one
 * that has gone.
 */
#include "lattice/navigator/LTURLMap.h"

#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLExports.h"
#include "lattice/navigator/LTURLGeneratorPattern.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIApplication.h"

#include <algorithm>
#include <strings.h>

namespace zd {

namespace {

// Stand-ins for the platform's maps service and its two application-store
// hosts; links to them always leave the application.
const char* const kExternalHosts[] = {"maps.platform.invalid", "apps.platform.invalid", "store.platform.invalid"};

} // namespace

LTURLMap::LTURLMap() : externalHosts_(std::begin(kExternalHosts), std::end(kExternalHosts)) {}

// Defined here because the header only declares LTURLGeneratorPattern, which the map of string
// patterns refers to.
LTURLMap::~LTURLMap() = default;

// ---- Registration

Ref<LTURLNavigatorPattern> LTURLMap::add(std::string_view URL, LTURLTarget target, LTNavigationMode mode,
                                         std::string_view parent, std::string_view selector, int transition) {
    auto pattern = make<LTURLNavigatorPattern>(std::move(target), mode);
    pattern->setParentURL(std::string(parent));
    pattern->setSelector(std::string(selector));
    pattern->setTransition(transition);
    // Comes after the setters because it compiles the pattern, and compile() works out a selector
    // only when none is set.
    addObjectPattern(pattern, URL);
    return pattern;
}

// Mode None makes the pattern hold the target itself, even a class, instead of a class to
// instantiate.
void LTURLMap::fromToObject(std::string_view URL, LTURLTarget target) {
    add(URL, std::move(target), LTNavigationMode::None, {}, {}, 0);
}
void LTURLMap::fromToObjectSelector(std::string_view URL, LTURLTarget target, std::string_view selector) {
    add(URL, std::move(target), LTNavigationMode::None, {}, selector, 0);
}
void LTURLMap::fromToViewController(std::string_view URL, LTURLTarget target) {
    add(URL, std::move(target), LTNavigationMode::Create, {}, {}, 0);
}
void LTURLMap::fromToViewControllerSelector(std::string_view URL, LTURLTarget target, std::string_view selector) {
    add(URL, std::move(target), LTNavigationMode::Create, {}, selector, 0);
}
void LTURLMap::fromToViewControllerTransition(std::string_view URL, LTURLTarget target, int transition) {
    add(URL, std::move(target), LTNavigationMode::Create, {}, {}, transition);
}
void LTURLMap::fromParentToViewControllerSelectorTransition(std::string_view URL, std::string_view parent,
                                                            LTURLTarget target, std::string_view selector,
                                                            int transition) {
    add(URL, std::move(target), LTNavigationMode::Create, parent, selector, transition);
}
void LTURLMap::fromToSharedViewController(std::string_view URL, LTURLTarget target) {
    add(URL, std::move(target), LTNavigationMode::Share, {}, {}, 0);
}
void LTURLMap::fromToSharedViewControllerSelector(std::string_view URL, LTURLTarget target,
                                                  std::string_view selector) {
    add(URL, std::move(target), LTNavigationMode::Share, {}, selector, 0);
}
void LTURLMap::fromParentToSharedViewController(std::string_view URL, std::string_view parent, LTURLTarget target) {
    add(URL, std::move(target), LTNavigationMode::Share, parent, {}, 0);
}
void LTURLMap::from(std::string_view URL, std::string_view parent, LTURLTarget target, std::string_view selector) {
    add(URL, std::move(target), LTNavigationMode::Share, parent, selector, 0);
}
void LTURLMap::fromToModalViewController(std::string_view URL, LTURLTarget target) {
    add(URL, std::move(target), LTNavigationMode::Modal, {}, {}, 0);
}
void LTURLMap::fromToModalViewControllerSelector(std::string_view URL, LTURLTarget target,
                                                 std::string_view selector) {
    add(URL, std::move(target), LTNavigationMode::Modal, {}, selector, 0);
}
void LTURLMap::fromToModalViewControllerTransition(std::string_view URL, LTURLTarget target, int transition) {
    add(URL, std::move(target), LTNavigationMode::Modal, {}, {}, transition);
}
void LTURLMap::fromParentToModalViewControllerSelectorTransition(std::string_view URL, std::string_view parent,
                                                                 LTURLTarget target, std::string_view selector,
                                                                 int transition) {
    add(URL, std::move(target), LTNavigationMode::Modal, parent, selector, transition);
}

void LTURLMap::fromToURL(std::string_view className, std::string_view URL) { fromNameToURL(className, {}, URL); }

void LTURLMap::fromNameToURL(std::string_view className, std::string_view name, std::string_view URL) {
    addStringPattern(make<LTURLGeneratorPattern>(std::string(className)), URL, name);
}

void LTURLMap::addObjectPattern(const Ref<LTURLNavigatorPattern>& pattern, std::string_view URL) {
    pattern->setURL(std::string(URL));
    pattern->compile();
    // Schemes are only ever added: removing a pattern with removeURL leaves its scheme supported.
    if (!pattern->scheme().empty()) schemes_.insert(pattern->scheme());
    // The universal pattern stays out of the sorted list, so it is used only after every other
    // pattern has failed. A later "*" replaces the earlier one.
    if (pattern->isUniversal()) {
        defaultObjectPattern_ = pattern;
    } else if (pattern->isFragment()) {
        // Kept apart so that matchObjectPattern can never return a fragment pattern.
        fragmentPatterns_.push_back(pattern);
    } else {
        objectPatterns_.push_back(pattern);
        // Sorting waits for the next lookup, so a run of registrations costs one sort.
        invalidPatterns_ = true;
    }
}

void LTURLMap::addStringPattern(const Ref<LTURLGeneratorPattern>& pattern, std::string_view URL,
                                std::string_view name) {
    pattern->setURL(std::string(URL));
    pattern->compile();
    if (!pattern->scheme().empty()) schemes_.insert(pattern->scheme());
    // The key holds the target class, which must therefore be set by now. A second pattern for the
    // same class and name replaces the first.
    stringPatterns_.insert_or_assign(keyForClass(pattern->targetClass(), name), pattern);
}

// ---- Lookup

Ref<LTURLNavigatorPattern> LTURLMap::matchObjectPattern(const LTParsedURL& URL) {
    if (invalidPatterns_) {
        // Stable, so patterns of equal specificity keep their registration order.
        std::stable_sort(objectPatterns_.begin(), objectPatterns_.end(),
                         [](const auto& a, const auto& b) { return a->compareSpecificity(*b) < 0; });
        invalidPatterns_ = false;
    }
    for (const Ref<LTURLNavigatorPattern>& pattern : objectPatterns_)
        if (pattern->matchURL(URL)) return pattern;
    // Null when no "*" has been registered, so callers have to check the result.
    return defaultObjectPattern_;
}

Ref<Object> LTURLMap::keptObject(const std::string& URL) {
    auto found = objectMappings_.find(URL);
    if (found == objectMappings_.end()) return nullptr;
    // Locking gives an owning reference, or null once the object has gone. The dead entry is then
    // dropped and the caller makes a new object.
    Ref<Object> object = found->second.lock();
    if (!object) objectMappings_.erase(found);
    return object;
}

Ref<Object> LTURLMap::objectForURL(std::string_view URL, const Dictionary* query,
                                   Ref<LTURLNavigatorPattern>* pattern) {
    std::string text(URL);
    Ref<Object> object = keptObject(text);
    // A caller that wants the pattern needs the match below as well, so a kept object does not end
    // the lookup for it.
    if (object && !pattern) return object;
    std::optional<LTParsedURL> parsed = LTParsedURL::parse(text);
    Ref<LTURLNavigatorPattern> matched = parsed ? matchObjectPattern(*parsed) : nullptr;
    // Without a match the answer is null even if an object is kept for the text, and *pattern is
    // left as the caller had it.
    if (!matched) return nullptr;
    if (!object) object = matched->createObjectFromURL(*parsed, query);
    // Only Share results are remembered here, but an object stored through setObjectForURL is
    // found above whatever the mode of its pattern.
    if (matched->navigationMode() == LTNavigationMode::Share && object) setObjectForURL(object, text);
    if (pattern) *pattern = matched;
    return object;
}

Ref<Object> LTURLMap::dispatchURL(std::string_view URL, const Ref<Object>& target, const Dictionary* query) {
    std::optional<LTParsedURL> parsed = LTParsedURL::parse(URL);
    if (!parsed || !target) return nullptr;
    // Fragment patterns are tried in registration order, not by specificity. The first match ends
    // the dispatch, even if its call gives null.
    for (const Ref<LTURLNavigatorPattern>& pattern : fragmentPatterns_)
        if (pattern->matchURL(*parsed)) return pattern->invoke(LTURLTarget(target), *parsed, query);
    if (!parsed->hasFragment()) return nullptr;

    const std::string& action = parsed->fragment();
    std::string className = LTURLExports::shared().classNameOf(*target);
    std::string owner = LTURLExports::shared().classAnsweringAction(className, action);
    // Stays unset unless the target's class answers to the fragment as an exported action, so the
    // test below refuses an unexported name and an unknown method alike.
    std::optional<std::vector<ClassRegistry::ArgumentKind>> kinds;
    if (!owner.empty()) kinds = ClassRegistry::shared().methodArgumentKinds(owner, action);
    // Only methods without arguments may be called, since a bare fragment has no values to pass:
    // one that takes a single argument is refused.
    if (!kinds || !kinds->empty()) {
        zlog("Ignoring the fragment of %s: \"%s\" is no URL action of %s", parsed->absoluteString().c_str(),
             action.c_str(), className.empty() ? "the screen" : className.c_str());
        return nullptr;
    }
    // The result is dropped, so null comes back both after a call and after an ignored fragment.
    ClassRegistry::shared().perform(target, owner, action);
    return nullptr;
}

LTNavigationMode LTURLMap::navigationModeForURL(std::string_view URL) {
    std::optional<LTParsedURL> parsed = LTParsedURL::parse(URL);
    // Comes before the pattern match, so that a URL of another application is External even where
    // "*" would catch it.
    if (!parsed || isOtherApplicationURL(*parsed)) return LTNavigationMode::External;
    Ref<LTURLNavigatorPattern> pattern = matchObjectPattern(*parsed);
    return pattern ? pattern->navigationMode() : LTNavigationMode::External;
}

int LTURLMap::transitionForURL(std::string_view URL) {
    std::optional<LTParsedURL> parsed = LTParsedURL::parse(URL);
    Ref<LTURLNavigatorPattern> pattern = parsed ? matchObjectPattern(*parsed) : nullptr;
    return pattern ? pattern->transition() : 0;
}

bool LTURLMap::isWebURL(const LTParsedURL& URL) const {
    // Letter case is ignored, so "HTTPS" counts as a web scheme too.
    for (const char* scheme : {"http", "https", "ftp", "ftps", "data"})
        if (strcasecmp(URL.scheme().c_str(), scheme) == 0) return true;
    return false;
}

bool LTURLMap::isExternalURL(const LTParsedURL& URL) const {
    // The whole host has to be equal; a subdomain of a listed host does not count.
    return std::find(externalHosts_.begin(), externalHosts_.end(), URL.host()) != externalHosts_.end();
}

bool LTURLMap::isOtherApplicationURL(const LTParsedURL& URL) const {
    // Listed hosts are decided first, so they count as external even when there is no application
    // object to ask.
    if (isExternalURL(URL)) return true;
    UIApplication* application = UIApplication::sharedApplicationPointer();
    if (!application || !application->canOpenURL(URL.absoluteString())) return false;
    // Being openable by the platform is not enough. An openable "mailto:" URL whose scheme is not
    // registered belongs elsewhere, while "https:" stays with the map and its patterns.
    return !isSchemeSupported(URL.scheme()) && !isWebURL(URL);
}

bool LTURLMap::isSchemeSupported(std::string_view scheme) const { return schemes_.contains(scheme); }

void LTURLMap::registerScheme(std::string_view scheme) {
    if (!scheme.empty()) schemes_.insert(std::string(scheme));
}

std::string LTURLMap::keyForClass(std::string_view className, std::string_view name) {
    // Class "User" with name "edit" gives "User_edit"; without a name it gives "User_", the key
    // that fromToURL registers under.
    return std::string(className) + "_" + std::string(name);
}

std::string LTURLMap::URLForObject(const LTURLTarget& object, std::string_view name) const {
    Ref<Object> instance = object.object();
    std::string className = object.isClass() ? object.className()
                            : instance      ? LTURLExports::shared().classNameOf(*instance)
                                            : std::string();
    // Climbs from the object's own class until a pattern of this name is found or there is no
    // superclass left. A pattern under another name does not stop the climb, so a subclass with
    // only "edit" still gets its parent's unnamed URL.
    for (; !className.empty(); className = LTURLExports::shared().superclassName(className)) {
        auto found = stringPatterns_.find(keyForClass(className, name));
        if (found != stringPatterns_.end()) return found->second->generateURLFromObject(instance);
    }
    return {};
}

// ---- Objects and removal

void LTURLMap::setObjectForURL(const Ref<Object>& object, std::string_view URL) {
    // The map holds only a weak reference, so the caller must keep the object alive. An object
    // already stored for this text is replaced.
    objectMappings_.insert_or_assign(std::string(URL), object);
}

void LTURLMap::removeObjectForURL(std::string_view URL) { objectMappings_.erase(std::string(URL)); }

// Patterns stay registered, so the same URLs can still make new objects.
void LTURLMap::removeAllObjects() { objectMappings_.clear(); }

void LTURLMap::removeURL(std::string_view URL) {
    removeObjectForURL(URL);
    auto found = std::find_if(objectPatterns_.begin(), objectPatterns_.end(),
                              [&](const auto& pattern) { return pattern->URL() == URL; });
    // Erasing keeps the others in order, so no new sort is needed.
    if (found != objectPatterns_.end()) objectPatterns_.erase(found);
}

void LTURLMap::removeObject(const Ref<Object>&) {}

} // namespace zd
