#include "core/addon/LaunchHistory.h"

namespace zd {

Value homeHistoryEntry() { return Dictionary{{HideNavbarWhenPushedKey, 1}, {NavigatorURLKey, "zd://home"}}; }

std::optional<Value> launchHistory(const Value& savedHistory, const std::optional<std::string>& pushForumID,
                                   bool restoreSession) {
    if (pushForumID)
        return Array{homeHistoryEntry(), Dictionary{{NavigatorURLKey, "zd://forumTabBar/" + *pushForumID + "--1"}}};
    if (!restoreSession) return std::nullopt;

    Array history{homeHistoryEntry()};
    for (const Value& entry : savedHistory.array()) {
        // The address must be a tab bar's, not merely mention one.
        if (entry[NavigatorURLKey].string().starts_with("zd://forumTabBar/")) {
            history.push_back(entry);
            break;
        }
    }
    return Value(std::move(history));
}

} // namespace zd
