// UITabBar: the row of tabs along the bottom of a tab bar controller.
//
// Each item shows its image, its title and its badge; tapping one selects it
// and tells the delegate (the tab bar controller).
#pragma once

#include "platform/ui/UIView.h"

#include <vector>

namespace zd {

class UITabBar;
class UITabBarItem;

// Every message is optional.
class UITabBarDelegate {
public:
    virtual ~UITabBarDelegate() = default;
    virtual void tabBarDidSelectItem(UITabBar&, const Ref<UITabBarItem>&) {}
};

class UITabBar : public UIView {
public:
    static constexpr CGFloat defaultHeight = 49;

    UITabBar();
    explicit UITabBar(CGRect frame);
    ~UITabBar() override;

    Weak<UITabBarDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UITabBarDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<Ref<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<Ref<UITabBarItem>> items) { setItems(std::move(items), false); }
    void setItems(std::vector<Ref<UITabBarItem>> items, bool animated);
    const Ref<UITabBarItem>& selectedItem() const { return selectedItem_; }
    void setSelectedItem(const Ref<UITabBarItem>& item);

    // A tab was tapped.
    void itemTapped(const Ref<UITabBarItem>& item);

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    void rebuild();

    Weak<UITabBarDelegate> delegate_;
    std::vector<Ref<UITabBarItem>> items_;
    std::vector<Ref<UIView>> buttons_;
    Ref<UITabBarItem> selectedItem_;
};

} // namespace zd
