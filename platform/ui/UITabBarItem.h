// UITabBarItem: one tab of a tab bar: a title, an image and a badge.
//
// System items carry the platform's titles ("More", "Favorites", "Search"
// and so on). A badge is any short text ("3", "!"); empty hides it.
#pragma once

#include "platform/ui/UIBarItem.h"

namespace zd {

enum UITabBarSystemItem : int {
    UITabBarSystemItemMore,
    UITabBarSystemItemFavorites,
    UITabBarSystemItemFeatured,
    UITabBarSystemItemTopRated,
    UITabBarSystemItemRecents,
    UITabBarSystemItemContacts,
    UITabBarSystemItemHistory,
    UITabBarSystemItemBookmarks,
    UITabBarSystemItemSearch,
    UITabBarSystemItemDownloads,
    UITabBarSystemItemMostRecent,
    UITabBarSystemItemMostViewed,
};

class UITabBarItem : public UIBarItem {
public:
    UITabBarItem() = default;
    UITabBarItem(const std::string& title, const Ref<UIImage>& image, long tag);
    UITabBarItem(UITabBarSystemItem systemItem, long tag);

    const std::string& badgeValue() const { return badgeValue_; }
    void setBadgeValue(const std::string& badge);
    bool isSystemItem() const { return isSystem_; }
    UITabBarSystemItem systemItem() const { return systemItem_; }

private:
    std::string badgeValue_;
    bool isSystem_ = false;
    UITabBarSystemItem systemItem_ = UITabBarSystemItemMore;
};

} // namespace zd
