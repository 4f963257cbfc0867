// UIButton: a control with a title and an image for each state.
//
// Titles, title colours, shadow colours, images and background images are
// kept per control state; a state without its own value uses the normal
// one. The rounded-rectangle type draws the platform's white rounded button;
// the info, detail-disclosure and contact-add types draw their small round
// glyphs; custom buttons draw only their background image. The title and
// image are real subviews (titleLabel, imageView), laid out side by side
// inside the content edge insets by the control's content alignment.
#pragma once

#include "platform/ui/UIControl.h"

#include <map>
#include <string>

namespace zd {

class UIFont;
class UIImage;
class UIImageView;
class UILabel;

enum UIButtonType : int {
    UIButtonTypeCustom = 0,
    UIButtonTypeRoundedRect = 1,
    UIButtonTypeDetailDisclosure = 2,
    UIButtonTypeInfoLight = 3,
    UIButtonTypeInfoDark = 4,
    UIButtonTypeContactAdd = 5,
};

class UIButton : public UIControl {
public:
    explicit UIButton(UIButtonType type = UIButtonTypeCustom);
    static Ref<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, UIControlState state);
    std::string titleForState(UIControlState state) const;
    void setTitleColor(const Ref<UIColor>& color, UIControlState state);
    Ref<UIColor> titleColorForState(UIControlState state) const;
    void setTitleShadowColor(const Ref<UIColor>& color, UIControlState state);
    Ref<UIColor> titleShadowColorForState(UIControlState state) const;
    void setImage(const Ref<UIImage>& image, UIControlState state);
    Ref<UIImage> imageForState(UIControlState state) const;
    void setBackgroundImage(const Ref<UIImage>& image, UIControlState state);
    Ref<UIImage> backgroundImageForState(UIControlState state) const;

    std::string currentTitle() const { return titleForState(state()); }
    Ref<UIColor> currentTitleColor() const { return titleColorForState(state()); }
    Ref<UIImage> currentImage() const { return imageForState(state()); }
    Ref<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    const Ref<UILabel>& titleLabel() const { return titleLabel_; }
    const Ref<UIImageView>& imageView() const { return imageView_; }
    // The title's font (the title label's).
    Ref<UIFont> font() const;
    void setFont(const Ref<UIFont>& font);

    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(UIEdgeInsets insets);
    UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(UIEdgeInsets insets);
    UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(UIEdgeInsets insets);
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts) { adjustsImageWhenDisabled_ = adjusts; }
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool shows) { showsTouchWhenHighlighted_ = shows; }
    bool reversesTitleShadowWhenHighlighted() const { return reversesTitleShadow_; }
    void setReversesTitleShadowWhenHighlighted(bool reverses) { reversesTitleShadow_ = reverses; }

    virtual CGRect backgroundRectForBounds(CGRect bounds) const { return bounds; }
    virtual CGRect contentRectForBounds(CGRect bounds) const;
    virtual CGRect titleRectForContentRect(CGRect contentRect) const;
    virtual CGRect imageRectForContentRect(CGRect contentRect) const;

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override;

private:
    template <typename T> static T lookup(const std::map<unsigned, T>& values, UIControlState state);
    CGSize titleSize() const;
    CGSize imageSize() const;
    void drawGlyph(CGRect rect);

    UIButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Ref<UIColor>> titleColors_;
    std::map<unsigned, Ref<UIColor>> shadowColors_;
    std::map<unsigned, Ref<UIImage>> images_;
    std::map<unsigned, Ref<UIImage>> backgroundImages_;
    Ref<UILabel> titleLabel_;
    Ref<UIImageView> imageView_;
    UIEdgeInsets contentEdgeInsets_;
    UIEdgeInsets titleEdgeInsets_;
    UIEdgeInsets imageEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
    bool showsTouchWhenHighlighted_ = false;
    bool reversesTitleShadow_ = false;
};

} // namespace zd
