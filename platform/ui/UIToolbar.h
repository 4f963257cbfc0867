// UIToolbar: a bar of bar button items, usually along the bottom.
//
// Items are laid out left to right: fixed spaces take their width, flexible
// spaces share what is left, buttons and custom views their own width.
#pragma once

#include "platform/graphics/CGColor.h"
#include "platform/ui/UIView.h"

#include <vector>

namespace zd {

class UIBarButtonItem;

class UIToolbar : public UIView {
public:
    static constexpr CGFloat defaultHeight = 44;

    UIToolbar();
    explicit UIToolbar(CGRect frame);

    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    const Ref<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(const Ref<UIColor>& color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    const std::vector<Ref<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<Ref<UIBarButtonItem>> items) { setItems(std::move(items), false); }
    void setItems(std::vector<Ref<UIBarButtonItem>> items, bool animated);

    CGColor barColor() const;
    // The width that shows every item at its own width, the bar's edges
    // included (a flexible space takes none).
    CGFloat widthForItems() const;

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    // Inside a navigation bar (a bar item's custom view) the toolbar draws
    // no bar of its own: its buttons sit on the navigation bar, with no edge
    // or second gradient between them.
    void drawRect(CGRect rect) override;
    void didMoveToSuperview() override;
    bool drawsContent() const override { return true; }

private:
    struct ItemWidths {
        std::vector<CGFloat> widths;
        CGFloat used = 0;
        int flexible = 0;
    };
    ItemWidths itemWidths() const;
    void rebuild();

    std::vector<Ref<UIBarButtonItem>> items_;
    std::vector<Ref<UIView>> itemViews_;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    Ref<UIColor> tintColor_;
    bool translucent_ = false;
};

} // namespace zd
