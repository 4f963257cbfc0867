// BarButton: the button a navigation bar or toolbar makes for a bar button
// item: bordered, plain or done style, a title, an image or a system glyph,
// and the pointed back button of a navigation bar. Tapping it sends the
// item's action (or the bar's back action).
#pragma once

#include "platform/graphics/CGColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIControl.h"

#include <functional>

namespace zd::detail {

class BarButton : public UIControl {
public:
    enum class Kind { Item, Back };

    BarButton(const Ref<UIBarButtonItem>& item, Kind kind, bool inToolbar);

    const Ref<UIBarButtonItem>& item() const { return item_; }
    Kind kind() const { return kind_; }
    void setTint(const CGColor& tint) {
        tint_ = tint;
        setNeedsDisplay();
    }
    // The back button's handler; item buttons send their item's action.
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    // The width the button wants at the bar's height.
    CGFloat preferredWidth() const;

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override;

private:
    void pressed();

    Ref<UIBarButtonItem> item_;
    Kind kind_;
    bool inToolbar_;
    CGColor tint_;
    std::function<void()> backAction_;
};

} // namespace zd::detail
