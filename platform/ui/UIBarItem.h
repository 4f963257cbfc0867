// UIBarItem: what bar button items and tab bar items share: a title, an
// image, a tag and whether it is enabled.
//
// The bar that shows an item installs a change handler, so that setting a
// title or enabling an item later redraws the bar.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <functional>
#include <string>

namespace zd {

class UIImage;

class UIBarItem : public Object {
public:
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const Ref<UIImage>& image() const { return image_; }
    void setImage(const Ref<UIImage>& image);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    UIEdgeInsets imageInsets() const { return imageInsets_; }
    void setImageInsets(UIEdgeInsets insets) { imageInsets_ = insets; }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    // Installed by the bar showing the item.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

protected:
    void notifyChange() const {
        if (changed_) changed_();
    }

private:
    std::string title_;
    Ref<UIImage> image_;
    long tag_ = 0;
    bool enabled_ = true;
    UIEdgeInsets imageInsets_;
    std::string accessibilityLabel_;
    std::function<void()> changed_;
};

} // namespace zd
