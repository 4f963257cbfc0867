#include "lattice/popups/LTPopupViewController.h"

#include "lattice/navigator/LTControllerAdditions.h"
#include "platform/ui/UIApplication.h"

namespace zd {

LTPopupViewController::LTPopupViewController() {
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        setStatusBarStyle(application->statusBarStyle());
}

LTPopupViewController::~LTPopupViewController() {
    // The covered controller's link to this popup has expired with it; a
    // link to a later popup of the same controller is left alone.
    if (Ref<UIViewController> covered = lt::superController(*this))
        if (!lt::popupViewController(*covered)) lt::setPopupViewController(*covered, nullptr);
}

} // namespace zd
