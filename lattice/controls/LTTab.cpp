/*
 * Shows a tab item's title, icon and badge on a button. The item knows its tab weakly and reports
 * a changed badge number to it, and the tab then reads the number back from the item to update the
 * label.
 */
#include "lattice/controls/LTTab.h"

#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTLabel.h"
#include "platform/graphics/UIColor.h"

#include <algorithm>
#include <string>

namespace zd {

void LTTabItem::setBadgeNumber(long number) {
    // Negative numbers become zero, which hides the badge. Without a tab the number is simply
    // kept, and setTabItem shows it later.
    badgeNumber_ = std::max(number, 0L);
    if (Ref<LTTab> tab = tab_.lock()) tab->tabItemBadgeNumberChangedTo(*this, badgeNumber_);
}

Ref<LTTab> LTTab::tabWithItem(const Ref<LTTabItem>& item) {
    Ref<LTTab> tab = make<LTTab>();
    tab->setTabItem(item);
    return tab;
}

void LTTab::setTabItem(const Ref<LTTabItem>& item) {
    if (item == tabItem_) return;
    // The old item is let go first, so its later badge changes no longer reach this tab.
    if (tabItem_) tabItem_->setTabBar(nullptr);
    tabItem_ = item;
    if (!tabItem_) return;
    tabItem_->setTabBar(self<LTTab>());
    setTitleForState(tabItem_->title(), UIControlStateNormal);
    setImageForState(tabItem_->icon(), UIControlStateNormal);
    if (tabItem_->badgeNumber() != 0) updateBadgeNumber();
}

void LTTab::tabItemBadgeNumberChangedTo(LTTabItem&, long) { updateBadgeNumber(); }

void LTTab::updateBadgeNumber() {
    const long number = tabItem_ ? tabItem_->badgeNumber() : 0;
    if (number == 0) {
        if (badge_) badge_->setHidden(true);
        return;
    }
    if (!badge_) {
        badge_ = make<LTLabel>();
        badge_->setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("badge"));
        badge_->setBackgroundColor(UIColor::clearColor());
        badge_->setUserInteractionEnabled(false);
        addSubview(badge_);
    }
    badge_->setText(number > kMaxBadgeNumber ? std::to_string(kMaxBadgeNumber) + "+" : std::to_string(number));
    badge_->sizeToFit();
    const CGRect size = badge_->frame();
    // Placed after sizeToFit because the position depends on the label's width: in a tab 50 wide,
    // a badge 18 wide starts at 31, one point short of the right edge.
    badge_->setFrame(CGRectMake(bounds().size.width - size.size.width - 1, 1, size.size.width, size.size.height));
    badge_->setHidden(false);
}

} // namespace zd
