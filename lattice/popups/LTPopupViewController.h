// LTPopupViewController: the base of controllers that show themselves over
// another controller's view instead of being pushed or presented: the post
// popup, the text bar, action sheets and alerts.
//
// The navigator links the covered controller and the popup, then asks the
// popup to show itself over the covered view. A popup is never the
// navigator's top controller, so addresses opened while it is up go to the
// screen beneath. It keeps the status-bar style of the moment it was made,
// to leave the bar as it found it.
#pragma once

#include "lattice/navigator/LTPopupInterface.h"
#include "lattice/tables/LTModelViewController.h"

namespace zd {

class LTPopupViewController : public LTModelViewController, public LTPopupInterface {
public:
    LTPopupViewController();
    ~LTPopupViewController() override;

    // Each popup shows itself over the view, and hides itself and unlinks
    // the covered controller when dismissed.
    void showInView(const Ref<UIView>& view, bool animated) override = 0;
    virtual void dismissPopupViewControllerAnimated(bool animated) = 0;

    bool canBeTopViewController() override { return false; }
};

} // namespace zd
