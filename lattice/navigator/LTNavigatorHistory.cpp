// The navigator's history: saving the chain of open screens into the user
// defaults, opening it again, and the paths of screens in their containers.
#include "lattice/navigator/LTBaseNavigator.h"

#include "lattice/navigator/LTControllerAdditions.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

namespace zd {

// Walks the open screens from the root and replaces the saved list, its time and its importance
// flag together. With nothing to save all three keys are removed, so an older list cannot come
// back at the next restore.
void LTBaseNavigator::persistViewControllers() {
    Array entries;
    if (rootViewController_) persistController(rootViewController_, entries);
    // One entry that has the key, whatever its value, marks the whole list, which then never
    // expires on restore. This must run before the entries are moved into the store.
    bool important = std::any_of(entries.begin(), entries.end(), [](const Value& e) { return e.contains(ImportantKey); });
    UserDefaults& store = defaults();
    if (entries.empty()) {
        store.removeObjectForKey(HistoryKey);
        store.removeObjectForKey(HistoryTimeKey);
        store.removeObjectForKey(HistoryImportantKey);
    } else {
        store.setObject(Value(std::move(entries)), HistoryKey);
        store.setObject(Value(Clock::now()), HistoryTimeKey);
        store.setObject(Value(static_cast<long long>(important ? 1 : 0)), HistoryImportantKey);
    }
    store.synchronize();
}

// Appends the controller's own entry, then those of its children, then its modal screen or else
// its pop-up. Restoring opens the entries in this same order, so a parent must come before what it
// holds. A controller without a URL, or whose persistView answers false, adds no entry of its own,
// but the walk still goes on below it.
void LTBaseNavigator::persistController(const Ref<UIViewController>& controller, Array& path) {
    if (!controller) return;
    const std::string& URL = lt::navigatorURL(*controller);
    if (!URL.empty()) {
        Dictionary entry{{NavigatorURLKey, URL}};
        if (lt::persistView(*controller, entry)) path.emplace_back(std::move(entry));
    }
    lt::persistNavigationPath(*controller, path);
    // The modal screen lives on its presenter; a child answers with it too,
    // so only the presenter saves it.
    Ref<UIViewController> modal = controller->modalViewController();
    if (modal && modal->presentingViewController() == controller) return persistController(modal, path);
    Ref<UIViewController> popup = lt::popupViewController(*controller);
    // A pop-up now tied to another super controller is not saved from here.
    if (popup && lt::superController(*popup) == controller) persistController(popup, path);
}

Ref<UIViewController> LTBaseNavigator::restoreViewControllers() {
    UserDefaults& store = defaults();
    Value history = store.objectForKey(HistoryKey);
    Value savedAt = store.objectForKey(HistoryTimeKey);
    bool important = store.objectForKey(HistoryImportantKey).boolValue();
    // An age limit of 0 turns expiry off. With a limit of 3600, a list saved 4000 seconds ago is
    // dropped and null returned without showing the window, while one exactly 3600 seconds old is
    // still restored.
    if (persistenceExpirationAge_ != 0 && !important) {
        // A missing time counts as just saved; an age that is not a number
        // never expires the list (the comparison is false).
        double age = savedAt.isNull() ? 0 : Clock::now().seconds - savedAt.date().seconds;
        if (age > persistenceExpirationAge_) return nullptr;
    }

    Ref<UIViewController> last;
    bool lastIsContainer = false;
    const Value* previousEntry = nullptr;
    for (const Value& entry : history.array()) {
        if (!entry.isDictionary()) continue;
        // The flag belongs to the entry before this one, so the bar is hidden on the last opened
        // screen just before the next one opens.
        if (previousEntry && (*previousEntry)[HideNavigationBarKey].boolValue() && last)
            if (Ref<UINavigationController> navigation = last->navigationController())
                navigation->setNavigationBarHidden(true);
        previousEntry = &entry;
        std::string URL{entry[NavigatorURLKey].stringValue()};
        Ref<UIViewController> controller =
            openURLAction(LTURLAction::actionWithURLPath(std::move(URL))->applyState(entry.dictionary()));
        if (!controller) continue; // a screen that no longer maps; go on with the next
        // Mode 1 stops at the first screen opened right after a container. Given a tab bar, screen
        // A and screen B, it opens the tab bar and A, returns A and never opens B.
        if (persistenceMode_ == 1 && last && lastIsContainer) {
            showWindow();
            return controller;
        }
        last = controller;
        lastIsContainer = lt::canContainControllers(*controller);
    }
    showWindow();
    return last;
}

void LTBaseNavigator::resetDefaults() {
    UserDefaults& store = defaults();
    store.removeObjectForKey(HistoryKey);
    store.removeObjectForKey(HistoryTimeKey);
    store.removeObjectForKey(HistoryImportantKey);
    store.synchronize();
}

// Builds the path from the controller upwards, so the innermost key comes first: a screen with key
// "a" in a container whose key in the root is "b" gives "a/b". A controller with no super
// controller gives an empty path, and an object that is not a controller gives nullopt.
std::optional<std::string> LTBaseNavigator::pathForObject(const Ref<Object>& object) {
    auto controller = std::dynamic_pointer_cast<UIViewController>(object);
    if (!controller) return std::nullopt;
    std::string path;
    Ref<UIViewController> child = controller;
    for (Ref<UIViewController> super = lt::superController(*child); super; super = lt::superController(*child)) {
        if (std::optional<std::string> key = lt::keyForSubcontroller(*super, *child)) {
            if (!path.empty()) path += '/';
            path += *key;
        }
        child = super;
    }
    return path;
}

Ref<UIViewController> LTBaseNavigator::objectForPath(const std::string& path) {
    std::vector<std::string> keys;
    for (size_t start = 0;;) {
        size_t slash = path.find('/', start);
        // At the last key slash is npos, and the huge length that results makes substr take the
        // rest of the text.
        keys.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    Ref<UIViewController> controller = rootViewController_;
    // The keys run from the inside out, so they are read backwards from the root: for "a/b" the
    // root is asked for "b", and that controller for "a". A key that finds nothing ends the walk
    // with null.
    for (auto key = keys.rbegin(); key != keys.rend() && controller; ++key)
        controller = lt::subcontrollerForKey(*controller, *key);
    return controller;
}

} // namespace zd
