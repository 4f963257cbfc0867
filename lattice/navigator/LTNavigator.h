// LTNavigator: the application's one navigator.
//
// On top of LTBaseNavigator it knows the toolkit's kinds of screens through
// small interfaces: pop-ups (LTPopupInterface) are shown over their parent
// instead of pushed, model screens (LTModelControllerInterface) reload on a
// shake and make their model once restored, and a screen's active search
// display shows its results controller as the visible screen. Its windows
// reload on a shake when supportsShakeToReload is on; its navigation
// controllers hold the loader during flips and curls.
#pragma once

#include "lattice/navigator/LTBaseNavigator.h"

namespace zd {

class LTNavigator : public LTBaseNavigator {
public:
    // The global navigator, made on first use.
    static Ref<LTBaseNavigator> navigator();

    void presentDependantController(const Ref<UIViewController>& controller, const Ref<UIViewController>& parent,
                                    LTNavigationMode mode, bool animated, int transition) override;
    // The parent's pop-up becomes the controller, shown over its view.
    void presentPopupController(const Ref<UIViewController>& controller, const Ref<UIViewController>& parent,
                                bool animated);
    void didRestoreController(const Ref<UIViewController>& controller) override;
    Ref<UIViewController> getVisibleChildController(UIViewController& controller) override;
    // Reloads the visible screen when it shows a model.
    void reload();

protected:
    Ref<UINavigationController> makeNavigationController() override;
    Ref<UIWindow> makeWindow(CGRect frame) override;
};

} // namespace zd
