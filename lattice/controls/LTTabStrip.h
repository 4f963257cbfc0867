// LTTabStrip: a tab bar whose tabs scroll sideways, with marks at the ends
// while more tabs lie beyond the visible part.
//
// The marks follow the tabs on layout and on new items only, not while the
// person scrolls. The application's page-number strip derives from it.
#pragma once

#include "lattice/controls/LTTabBar.h"

namespace zd {

class UIScrollView;

class LTTabStrip : public LTTabBar {
public:
    explicit LTTabStrip(CGRect frame = CGRectZero);

    const Ref<UIScrollView>& scrollView() const { return scrollView_; }
    // Null until first needed.
    const Ref<LTView>& overflowLeft() const { return overflowLeft_; }
    const Ref<LTView>& overflowRight() const { return overflowRight_; }

    void setTabItems(std::vector<Ref<LTTabItem>> items) override;
    void layoutSubviews() override;
    CGSize layoutTabs() override;
    void updateOverflow();

protected:
    void addTab(const Ref<LTTab>& tab) override;

private:
    Ref<LTView> makeOverflowMark(const char* style);

    Ref<UIScrollView> scrollView_;
    Ref<LTView> overflowLeft_;
    Ref<LTView> overflowRight_;
};

} // namespace zd
