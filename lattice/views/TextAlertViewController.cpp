#include "lattice/views/TextAlertViewController.h"

#include "lattice/views/TextAlertView.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"

namespace zd {

TextAlertViewController::~TextAlertViewController() { zdebug("TextAlertView: TextAlertViewController dealloc"); }

bool TextAlertViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) { return true; }

void TextAlertViewController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation, double duration) {
    if (!isViewLoaded() || view()->subviews().empty()) return;
    auto alert = std::dynamic_pointer_cast<TextAlertView>(view()->subviews().back());
    if (!alert) return;
    // Sized, centred and rounded as one opened in the new orientation,
    // above the keys where they show.
    UIView::animateWithDuration(duration, [&] { alert->fitToInterface(); });
}

} // namespace zd
