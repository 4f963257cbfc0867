// LTTabItem and LTTab: the model of one tab (title, icon address, attached
// object, badge number) and the styled button that shows it.
//
// An item is shown by at most one tab at a time and tells that tab when its
// badge changes; the tab draws the number in a "badge" label at its top
// right, "99+" above 99, and hides it at 0.
#pragma once

#include "lattice/controls/LTButton.h"

#include <string>

namespace zd {

class LTLabel;
class LTTab;

class LTTabItem : public Object {
public:
    LTTabItem() = default;
    explicit LTTabItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& icon() const { return icon_; }
    void setIcon(std::string icon) { icon_ = std::move(icon); }
    const Ref<Object>& object() const { return object_; }
    void setObject(Ref<Object> object) { object_ = std::move(object); }
    long badgeNumber() const { return badgeNumber_; }
    // A negative number is kept as 0; the showing tab updates at once.
    void setBadgeNumber(long number);

    // The tab showing this item; set by the tab only, not held.
    Ref<LTTab> tabBar() const { return tab_.lock(); }
    void setTabBar(const Ref<LTTab>& tab) { tab_ = tab; }

private:
    std::string title_;
    std::string icon_;
    Ref<Object> object_;
    long badgeNumber_ = 0;
    Weak<LTTab> tab_;
};

class LTTab : public LTButton {
public:
    static constexpr long kMaxBadgeNumber = 99;

    LTTab() = default;
    // Two steps, since the item keeps a weak link to the finished tab.
    static Ref<LTTab> tabWithItem(const Ref<LTTabItem>& item);

    const Ref<LTTabItem>& tabItem() const { return tabItem_; }
    void setTabItem(const Ref<LTTabItem>& item);
    void tabItemBadgeNumberChangedTo(LTTabItem& item, long number);
    void updateBadgeNumber();
    // Null until a badge was first needed.
    const Ref<LTLabel>& badge() const { return badge_; }

private:
    Ref<LTTabItem> tabItem_;
    Ref<LTLabel> badge_;
};

} // namespace zd
