// ZDHomePlaceholderViewController: the first screen until the real home
// screen (the forum list) exists. It says so, and is registered under the
// home screen's class name so that "zd://home" opens it.
#pragma once

#include "lattice/navigator/LTViewController.h"

namespace zd {

class ZDHomePlaceholderViewController : public LTViewController {
public:
    static constexpr const char* Message = "This version has no forum screens.";

    ZDHomePlaceholderViewController();
    void loadView() override;

    // Registers the class as "HomeViewController" unless a real one is.
    static void registerAsHome();
};

} // namespace zd
