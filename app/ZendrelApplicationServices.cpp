/*
 * Carries start-up's requests over to the navigator, the URL map, the request queue, the response
 * cache and the rating prompt. The class holds no state: what a request changes lives in those
 * shared objects. Requests that concern the navigator pass through the private navigator(), which
 * ties it to the data manager's defaults before handing it out. startUIFoundation() stands apart
 * from the class and prepares image lookup, URL schemes and screen classes; ZendrelDelegate calls
 * it before the application object finishes launching.
 */
#include "app/ZendrelApplicationServices.h"

#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "lattice/style/LTImageStyle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "screens/account/AccountScreens.h"
#include "screens/directory/DirectoryScreens.h"
#include "screens/forum/ForumScreens.h"
#include "screens/home/HomeScreens.h"
#include "screens/messages/MessageScreens.h"
#include "screens/moderation/ModerationScreens.h"
#include "screens/news/NewsScreens.h"
#include "screens/photos/PhotoScreens.h"
#include "screens/poll/PollScreens.h"
#include "screens/profile/ProfileScreens.h"
#include "screens/search/SearchScreens.h"
#include "screens/settings/RatingPrompt.h"
#include "screens/settings/SettingsScreens.h"
#include "screens/subscriptions/SubscriptionScreens.h"
#include "screens/thread/ThreadScreens.h"
#include "screens/web/WebScreens.h"

#include <algorithm>
#include <limits>

namespace zd {

Ref<LTBaseNavigator> ZendrelApplicationServices::navigator() {
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    UserDefaults& defaults = DataManager::userDefaults();
    // Set again on every call, so whichever request comes first, the navigator has these defaults
    // before it saves or restores anything. shared_from_this() gives a pointer of the base type,
    // hence the cast back; it also needs the defaults to be owned by a shared pointer already.
    navigator->setDefaults(std::static_pointer_cast<UserDefaults>(defaults.shared_from_this()));
    return navigator;
}

void ZendrelApplicationServices::setLoaderMaxContentLength(std::uint64_t length) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    // The queue takes 32 bits, so larger lengths are held at the maximum: 5,000,000,000 becomes
    // 4,294,967,295, where a bare cast would wrap round to 705,032,704.
    LTURLRequestQueue::mainQueue()->setMaxContentLength(static_cast<std::uint32_t>(std::min(length, largest)));
}

void ZendrelApplicationServices::removeAllCachedResponses(bool fromDisk) {
    LTURLCache::sharedCache()->removeAll(fromDisk);
}

void ZendrelApplicationServices::setSupportsShakeToReload(bool supports) {
    navigator()->setSupportsShakeToReload(supports);
}

void ZendrelApplicationServices::setHideCopyLink(bool hide) { navigator()->setHideCopyLink(hide); }

void ZendrelApplicationServices::setPersistenceMode(int mode) { navigator()->setPersistenceMode(mode); }

void ZendrelApplicationServices::registerURLMapping(const URLMapRegistration& r) {
    const Ref<LTURLMap>& map = navigator()->URLMap();
    // The kind picks the call on the map. A Shared registration has no place for a transition, so
    // r.transition is dropped there, while the other two hand it on. There is no default case: a
    // kind added to the enum registers nothing until it gets a case here.
    switch (r.kind) {
    case URLMapRegistration::Kind::Shared: map->from(r.pattern, {}, r.className, r.selector); break;
    case URLMapRegistration::Kind::Modal:
        map->fromParentToModalViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector, r.transition);
        break;
    case URLMapRegistration::Kind::ViewController:
        map->fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector, r.transition);
        break;
    }
}

// Callers learn only whether a controller came back; the controller itself is not handed on.
bool ZendrelApplicationServices::restoreViewControllers() { return navigator()->restoreViewControllers() != nullptr; }

void ZendrelApplicationServices::openURLAction(const std::string& url, bool animated) {
    navigator()->openURLAction(LTURLAction::actionWithURLPath(url)->applyAnimated(animated));
}

void ZendrelApplicationServices::ratingPromptAppLaunched(bool canPrompt, const std::string& forumName,
                                                   const std::string& appID) {
    RatingPrompt::appLaunched(canPrompt, forumName, appID);
}

void ZendrelApplicationServices::ratingPromptAppEnteredForeground(bool canPrompt, const std::string& forumName,
                                                            const std::string& appID) {
    RatingPrompt::appEnteredForeground(canPrompt, forumName, appID);
}

// The application object must exist by now, since the schemes are set on it. The screens are
// registered here, ahead of the finished launch, so that their classes are known when launching
// begins to open URLs.
void startUIFoundation(UIApplication& application) {
    // The lambda captures nothing and asks for the shared cache at each lookup, so it holds no
    // cache of its own.
    LTImageStyle::setImageForURLLookup(
        [](const std::string& url) { return LTURLCache::sharedCache()->imageForURL(url); });
    application.setExternalURLSchemes({"http", "https", "mailto", "tel"});
    registerAccountScreens();
    registerHomeScreens();
    registerDirectoryScreens();
    registerWebScreens();
    registerForumScreens();
    registerThreadScreens();
    registerPhotoScreens();
    registerSearchScreens();
    registerModerationScreens();
    registerProfileScreens();
    registerMessageScreens();
    registerPollScreens();
    registerSubscriptionScreens();
    registerNewsScreens();
    registerSettingsScreens();
}

} // namespace zd
