// TextAlertViewController: the root controller of a TextAlertView's overlay
// window. Its clear view hosts the alert and lays it out again after every
// turn as one opened in the new orientation: centred, and above the keys
// its field has up.
#pragma once

#include "platform/ui/UIViewController.h"

namespace zd {

class TextAlertViewController : public UIViewController {
public:
    ~TextAlertViewController() override;

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
};

} // namespace zd
