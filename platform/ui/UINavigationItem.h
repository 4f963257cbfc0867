// UINavigationItem: what a navigation bar shows for one controller: the
// title (or a title view), the bar button items on either side and the item
// used as the back button of the controller pushed after it.
//
// Every controller has one (navigationItem()); the navigation bar installs
// a change handler on the items it shows, so later changes redraw the bar.
#pragma once

#include "platform/foundation/Object.h"

#include <functional>
#include <string>

namespace zd {

class UIBarButtonItem;
class UIView;

class UINavigationItem : public Object {
public:
    UINavigationItem() = default;
    explicit UINavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const Ref<UIView>& titleView() const { return titleView_; }
    void setTitleView(const Ref<UIView>& view);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(const std::string& prompt);
    const Ref<UIBarButtonItem>& backBarButtonItem() const { return backBarButtonItem_; }
    void setBackBarButtonItem(const Ref<UIBarButtonItem>& item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides) { setHidesBackButton(hides, false); }
    void setHidesBackButton(bool hides, bool animated);
    const Ref<UIBarButtonItem>& leftBarButtonItem() const { return leftBarButtonItem_; }
    void setLeftBarButtonItem(const Ref<UIBarButtonItem>& item) { setLeftBarButtonItem(item, false); }
    void setLeftBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated);
    const Ref<UIBarButtonItem>& rightBarButtonItem() const { return rightBarButtonItem_; }
    void setRightBarButtonItem(const Ref<UIBarButtonItem>& item) { setRightBarButtonItem(item, false); }
    void setRightBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated);

    // Installed by the navigation bar showing the item.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void notifyChange() const {
        if (changed_) changed_();
    }

    std::string title_;
    Ref<UIView> titleView_;
    std::string prompt_;
    Ref<UIBarButtonItem> backBarButtonItem_;
    Ref<UIBarButtonItem> leftBarButtonItem_;
    Ref<UIBarButtonItem> rightBarButtonItem_;
    bool hidesBackButton_ = false;
    std::function<void()> changed_;
};

} // namespace zd
