// LTErrorView: the notice over an empty or failed list, an optional image
// above a title and a subtitle, and an optional button below them (a failed
// load's "Try Again"), centred as a block.
//
// The image gives way first: it shows only when the view is tall enough
// for image, texts and the gaps between them.
#pragma once

#include "platform/ui/UIView.h"

#include <functional>

namespace zd {

class UIButton;
class UIImage;
class UIImageView;
class UILabel;

class LTErrorView : public UIView {
public:
    LTErrorView(const std::string& title, const std::string& subtitle, const Ref<UIImage>& image);
    explicit LTErrorView(CGRect frame = CGRectZero);

    const std::string& title() const;
    void setTitle(const std::string& title);
    const std::string& subtitle() const;
    void setSubtitle(const std::string& subtitle);
    const Ref<UIImage>& image() const;
    void setImage(const Ref<UIImage>& image);

    // A button below the texts that runs the action when tapped; an empty
    // title takes it away.
    void setAction(const std::string& title, std::function<void()> action);

    const Ref<UIImageView>& imageView() const { return imageView_; }
    const Ref<UILabel>& titleView() const { return titleView_; }
    const Ref<UILabel>& subtitleView() const { return subtitleView_; }
    const Ref<UIButton>& actionButton() const { return actionButton_; }

    void layoutSubviews() override;

private:
    Ref<UIImageView> imageView_;
    Ref<UILabel> titleView_;
    Ref<UILabel> subtitleView_;
    Ref<UIButton> actionButton_;
    std::function<void()> action_;
};

} // namespace zd
