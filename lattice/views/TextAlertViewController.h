// TextAlertViewController: the root controller of a TextAlertView's overlay
// window. Its clear view hosts the alert and keeps it centred through
// rotations, in every orientation.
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
