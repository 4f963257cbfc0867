// The saved navigation history as start-up rewrites it.
//
// The navigator saves the chain of open screens under "LTNavigatorHistory"
// (an array of entries, each a dictionary with "__navigatorURL__"). At
// launch the application cuts it back before the navigator restores it:
// after a push notification to the home screen and that forum's tab bar;
// when sessions are restored, to the home screen and at most the first
// forum tab bar of the saved chain. These are pure functions over Values;
// the application object reads and writes the user defaults.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace zd {

inline constexpr const char* NavigatorHistoryKey = "LTNavigatorHistory";
inline constexpr const char* NavigatorHistoryTimeKey = "LTNavigatorHistoryTime";
inline constexpr const char* NavigatorHistoryImportantKey = "LTNavigatorHistoryImportant";
inline constexpr const char* NavigatorURLKey = "__navigatorURL__";
inline constexpr const char* HideNavbarWhenPushedKey = "__hide_navbar_when_pushed__";

// {"__hide_navbar_when_pushed__": 1, "__navigatorURL__": "zd://home"}
Value homeHistoryEntry();

// The history to write at launch, or nullopt to leave the saved one as it
// is. A push forum wins over restoring the session.
std::optional<Value> launchHistory(const Value& savedHistory, const std::optional<std::string>& pushForumID,
                                   bool restoreSession);

} // namespace zd
