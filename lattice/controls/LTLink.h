// LTLink: an invisible tappable area that opens an address through the
// shared navigator. While pressed it shows the sheet's "linkHighlighted"
// look over itself; a link without an address takes no touches.
#pragma once

#include "platform/ui/UIControl.h"

#include <string>

namespace zd {

class LTURLAction;
class LTView;

class LTLink : public UIControl {
public:
    explicit LTLink(CGRect frame = CGRectZero);
    ~LTLink() override;

    std::string URL() const;
    // Opened animated.
    void setURL(const std::string& URL);
    const Ref<LTURLAction>& URLAction() const { return URLAction_; }
    void setURLAction(Ref<LTURLAction> action);

    void setHighlighted(bool highlighted) override;
    bool continueTrackingWithTouch(UITouch& touch, UIEvent* event) override;

private:
    void open();

    Ref<LTURLAction> URLAction_;
    Ref<LTView> screenView_; // the highlight, made on first use
    bool opensOnTap_ = false;
};

} // namespace zd
