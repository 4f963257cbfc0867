// LTNavigatorViewController: a screen that leaves the navigator's tables
// when it goes: its URL and the URL map's entry for it are removed as soon
// as it is freed, rather than at the next sweep.
#pragma once

#include "lattice/navigator/LTBaseViewController.h"

namespace zd {

class LTNavigatorViewController : public LTBaseViewController {
public:
    using LTBaseViewController::LTBaseViewController;
    ~LTNavigatorViewController() override;
};

} // namespace zd
