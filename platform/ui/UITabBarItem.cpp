/*
 * Gives tabs their title, image, tag and badge. An item is built either from the caller's own
 * title and image or from a system kind, whose title comes from a fixed table and which gets no
 * image here. A changed badge is stored first and announced after, so a listener reads the new
 * text.
 */
#include "platform/ui/UITabBarItem.h"

namespace zd {

namespace {
// A value outside the enum matches no case and gets an empty title.
const char* systemTitle(UITabBarSystemItem item) {
    switch (item) {
    case UITabBarSystemItemMore: return "More";
    case UITabBarSystemItemFavorites: return "Favorites";
    case UITabBarSystemItemFeatured: return "Featured";
    case UITabBarSystemItemTopRated: return "Top Rated";
    case UITabBarSystemItemRecents: return "Recents";
    case UITabBarSystemItemContacts: return "Contacts";
    case UITabBarSystemItemHistory: return "History";
    case UITabBarSystemItemBookmarks: return "Bookmarks";
    case UITabBarSystemItemSearch: return "Search";
    case UITabBarSystemItemDownloads: return "Downloads";
    case UITabBarSystemItemMostRecent: return "Most Recent";
    case UITabBarSystemItemMostViewed: return "Most Viewed";
    }
    return "";
}
} // namespace

UITabBarItem::UITabBarItem(const std::string& title, const Ref<UIImage>& image, long tag) {
    setTitle(title);
    setImage(image);
    setTag(tag);
}

UITabBarItem::UITabBarItem(UITabBarSystemItem systemItem, long tag) : isSystem_(true), systemItem_(systemItem) {
    setTitle(systemTitle(systemItem));
    setTag(tag);
}

void UITabBarItem::setBadgeValue(const std::string& badge) {
    // Setting the same text again announces nothing.
    if (badge == badgeValue_) return;
    badgeValue_ = badge;
    notifyChange();
}

} // namespace zd
