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
    const Ref<UIView>& host = view();
    UIView::animateWithDuration(duration, [&] {
        alert->fitToContent();
        const CGRect bounds = host->bounds();
        alert->setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
        alert->roundToWholePoints();
    });
}

} // namespace zd
