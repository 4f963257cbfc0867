// LTNavigatorWindow: the window the navigator makes. A shake reloads the
// visible screen when the navigator supports shake-to-reload.
#pragma once

#include "platform/ui/UIWindow.h"

namespace zd {

class LTNavigatorWindow : public UIWindow {
public:
    using UIWindow::UIWindow;
    void motionBegan(UIEventSubtype motion, UIEvent* event) override;
};

} // namespace zd
