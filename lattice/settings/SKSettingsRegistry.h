// SKSettingsRegistry: the fixed set of names a settings list may call.
//
// A child-pane row names a controller class and its initialiser
// ("SKViewControllerClass", "SKViewControllerSelector"); a button row names
// a class and an action ("SKButtonClass", "SKButtonAction"). Only pairs
// registered here answer: any other name does nothing but leave a log
// line, so a list can never reach a part of the program it was not meant
// to. The kit registers its web page ("SKAppSettingsWebViewController",
// "initWithFile:key:"); the application registers its own actions.
#pragma once

#include "platform/foundation/Object.h"

#include <functional>
#include <string>
#include <string_view>

namespace zd {

class SKAppSettingsViewController;
class UIViewController;

class SKSettingsRegistry {
public:
    // Made with the row's "File" and "Key".
    using ChildFactory = std::function<Ref<UIViewController>(const std::string& file, const std::string& key)>;
    // Called with the settings screen that shows the row and the row's key.
    using ButtonAction = std::function<void(const Ref<SKAppSettingsViewController>& screen, const std::string& key)>;

    static void registerChildController(std::string className, std::string selector, ChildFactory factory);
    static void registerButtonAction(std::string className, std::string selector, ButtonAction action);

    // Empty when the pair is not registered (and then logged).
    static ChildFactory childController(std::string_view className, std::string_view selector);
    static ButtonAction buttonAction(std::string_view className, std::string_view selector);
};

} // namespace zd
