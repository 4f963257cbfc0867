// A screen that turns with the device, to lay a tested controller over.
#pragma once

#include "platform/ui/UIViewController.h"

namespace zd::test {

class TurningRoot : public UIViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
};

} // namespace zd::test
