// LTButton: a control drawn entirely by style chains, with its own title,
// image and style for each control state.
//
// A state without a title, image or style of its own shows the normal
// state's, so a button styled for the normal state alone still draws while
// pressed. Images come as ready pictures or as addresses, loaded once
// through the shared URL cache per state and redrawn when they arrive.
#pragma once

#include "lattice/network/LTURLRequest.h"
#include "lattice/style/LTStyle.h"
#include "platform/ui/UIControl.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

class LTButton;
class UIFont;
class UIImage;

// One state's title, image and style; loads the image of its address.
class LTButtonContent : public Object, public LTURLRequestDelegate {
public:
    explicit LTButtonContent(LTButton& button) : button_(&button) {}
    ~LTButtonContent() override;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::string& imageURL() const { return imageURL_; }
    // The same address while its image shows does nothing; an empty one
    // clears the image.
    void setImageURL(const std::string& url);
    const Ref<UIImage>& image() const { return image_; }
    void setImage(Ref<UIImage> image) { image_ = std::move(image); }
    const Ref<LTStyle>& style() const { return style_; }
    void setStyle(Ref<LTStyle> style) { style_ = std::move(style); }

    bool isLoading() const { return request_ != nullptr; }
    void reload();
    void stopLoading();

    void requestDidStartLoad(LTURLRequest& request) override;
    void requestDidFinishLoad(LTURLRequest& request) override;
    void requestDidFailLoadWithError(LTURLRequest& request, const Error& error) override;
    void requestDidCancelLoad(LTURLRequest& request) override;

private:
    LTButton* button_; // the owner, which outlives its contents
    std::optional<std::string> title_;
    std::string imageURL_;
    Ref<UIImage> image_;
    Ref<LTStyle> style_;
    Ref<LTURLRequest> request_;
};

class LTButton : public UIControl, public LTStyleDelegate {
public:
    explicit LTButton(CGRect frame = CGRectZero);
    ~LTButton() override;

    // A button with the sheet's styles of that name for every state.
    static Ref<LTButton> buttonWithStyle(std::string_view selector);
    static Ref<LTButton> buttonWithStyle(std::string_view selector, std::string title);

    // "highlighted", "selected", "disabled" or "normal", by the first bit set in that order.
    static std::string_view keyForState(UIControlState state);

    void setStylesWithSelector(std::string_view selector);
    std::optional<std::string> titleForState(UIControlState state);
    void setTitleForState(std::string title, UIControlState state);
    std::string imageForState(UIControlState state);
    void setImageForState(const std::string& url, UIControlState state);
    void setRawImageForState(Ref<UIImage> image, UIControlState state);
    Ref<LTStyle> styleForState(UIControlState state);
    void setStyleForState(Ref<LTStyle> style, UIControlState state);

    // The kept font, else the sheet's button font (kept from then on).
    const Ref<UIFont>& font();
    void setFont(Ref<UIFont> font);
    bool isVertical() const { return isVertical_; }
    void setIsVertical(bool vertical) { isVertical_ = vertical; }

    LTButtonContent& contentForState(UIControlState state);
    // Selected before highlighted before normal; disabled last.
    LTButtonContent& contentForCurrentState();
    std::optional<std::string> titleForCurrentState();
    Ref<UIImage> imageForCurrentState();
    Ref<LTStyle> styleForCurrentState();
    Ref<UIFont> fontForCurrentState();

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setEnabled(bool enabled) override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    // The style chain is the button's whole look: the renderer must call drawRect.
    bool drawsContent() const override { return true; }
    // Where the image lands, for badges and close buttons; zero without one.
    CGRect rectForImage();
    void suspendLoadingImages(bool suspended);

    std::optional<std::string> textForLayerWithStyle(LTStyle& style) override;
    Ref<UIImage> imageForLayerWithStyle(LTStyle& style) override;

    bool isAccessibilityElement() const override { return true; }
    std::string accessibilityLabel() const override;
    UIAccessibilityTraits accessibilityTraits() const override;

private:
    std::map<std::string, Ref<LTButtonContent>, std::less<>> content_;
    Ref<UIFont> font_;
    bool isVertical_ = false;
};

} // namespace zd
