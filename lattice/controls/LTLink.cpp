/*
 * Turns a touch into the opening of a URL action. Setting an action enables touches and registers
 * the tap once; touch up inside then hands whatever action is current to the shared navigator.
 * Highlighting shows and hides an overlay view kept between presses.
 */
#include "lattice/controls/LTLink.h"

#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTView.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UITouch.h"

namespace zd {

// Touches stay off until setURLAction is given an action.
LTLink::LTLink(CGRect frame) : UIControl(frame) { setUserInteractionEnabled(false); }
LTLink::~LTLink() = default;

std::string LTLink::URL() const { return URLAction_ ? URLAction_->urlPath() : std::string(); }

void LTLink::setURL(const std::string& URL) { setURLAction(LTURLAction::actionWithURLPath(URL)->applyAnimated(true)); }

void LTLink::setURLAction(Ref<LTURLAction> action) {
    URLAction_ = std::move(action);
    setUserInteractionEnabled(URLAction_ != nullptr);
    // The tap links back weakly, which needs the link to be owned already.
    if (URLAction_ && !opensOnTap_) {
        addTarget(UIAction(self<LTLink>(), &LTLink::open), UIControlEventTouchUpInside);
        opensOnTap_ = true;
    }
}

void LTLink::open() {
    if (!URLAction_) return;
    if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator()) navigator->openURLAction(URLAction_);
}

void LTLink::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    if (highlighted) {
        if (!screenView_) {
            screenView_ = make<LTView>(bounds());
            screenView_->setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("linkHighlighted"));
            screenView_->setBackgroundColor(UIColor::clearColor());
            // Otherwise the overlay, lying on top, could take touches meant for the link.
            screenView_->setUserInteractionEnabled(false);
            addSubview(screenView_);
        }
        // Set on each press, since the link may have been resized since the overlay was made.
        screenView_->setFrame(bounds());
        screenView_->setHidden(false);
    } else if (screenView_) {
        screenView_->setHidden(true);
    }
}

bool LTLink::continueTrackingWithTouch(UITouch& touch, UIEvent* event) {
    UIControl::continueTrackingWithTouch(touch, event);
    if (CGRectContainsPoint(bounds(), touch.locationInView(this))) return true;
    setHighlighted(false);
    // Ends the tracking, so sliding back inside does not light the link up again.
    return false;
}

} // namespace zd
