// UINavigationBar: the bar across the top of a navigation controller.
//
// It keeps a stack of navigation items and shows the top one: its title or
// title view in the middle, its left item (or a back button titled after
// the item below) on the left, its right item on the right. A bar that
// keeps the back button shows it before the left item (the More stack: a
// screen with a left button of its own still leads back to the list).
// The navigation controller keeps the stack in step with its controllers
// and is the bar's delegate, so the back button pops the controller.
#pragma once

#include "platform/graphics/CGColor.h"
#include "platform/ui/UIView.h"

#include <vector>

namespace zd {

class UILabel;
class UINavigationBar;
class UINavigationItem;

namespace detail {
class BarButton;
}

// Every message is optional; the should-messages allow by default.
class UINavigationBarDelegate {
public:
    virtual ~UINavigationBarDelegate() = default;
    virtual bool navigationBarShouldPushItem(UINavigationBar&, const Ref<UINavigationItem>&) { return true; }
    virtual void navigationBarDidPushItem(UINavigationBar&, const Ref<UINavigationItem>&) {}
    virtual bool navigationBarShouldPopItem(UINavigationBar&, const Ref<UINavigationItem>&) { return true; }
    virtual void navigationBarDidPopItem(UINavigationBar&, const Ref<UINavigationItem>&) {}
};

class UINavigationBar : public UIView {
public:
    static constexpr CGFloat defaultHeight = 44;

    UINavigationBar();
    explicit UINavigationBar(CGRect frame);

    Weak<UINavigationBarDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UINavigationBarDelegate> delegate) { delegate_ = std::move(delegate); }

    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    const Ref<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(const Ref<UIColor>& color);
    bool isTranslucent() const { return barStyle_ == UIBarStyleBlackTranslucent || translucent_; }
    void setTranslucent(bool translucent);
    bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
    void setLeftItemsSupplementBackButton(bool supplement);

    const std::vector<Ref<UINavigationItem>>& items() const { return items_; }
    void setItems(std::vector<Ref<UINavigationItem>> items) { setItems(std::move(items), false); }
    void setItems(std::vector<Ref<UINavigationItem>> items, bool animated);
    Ref<UINavigationItem> topItem() const;
    Ref<UINavigationItem> backItem() const;
    void pushNavigationItem(const Ref<UINavigationItem>& item, bool animated);
    Ref<UINavigationItem> popNavigationItemAnimated(bool animated);

    // The bar's base colour: the tint, or the style's colour.
    CGColor barColor() const;
    // The back button was tapped.
    void backButtonPressed();

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    void rebuild();

    Weak<UINavigationBarDelegate> delegate_;
    std::vector<Ref<UINavigationItem>> items_;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    Ref<UIColor> tintColor_;
    bool translucent_ = false;
    bool leftItemsSupplementBackButton_ = false;
    Ref<UIView> leftView_;
    Ref<UIView> rightView_;
    Ref<UIView> titleView_;
    Ref<UILabel> titleLabel_;
    Ref<detail::BarButton> backButton_;
};

} // namespace zd
