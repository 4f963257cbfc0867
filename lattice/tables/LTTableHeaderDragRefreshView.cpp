/*
 * Builds the pull-to-refresh strip and switches it between its three states. The constructor lays
 * out two labels, an arrow and a spinner, then enters the pull state through setStatus. From there
 * setStatus drives the rest: showActivity swaps arrow and spinner, setImageFlipped turns the
 * arrow, and the status text is replaced. The update date is independent of the status and is set
 * separately. header_ decides the wording of the pull text and which way round the arrow rests.
 */
#include "lattice/tables/LTTableHeaderDragRefreshView.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <numbers>

namespace zd {

namespace {
Ref<UILabel> refreshLabel(CGRect frame, const Ref<UIFont>& font) {
    auto& sheet = LTSheet();
    auto label = make<UILabel>(frame);
    label->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin));
    label->setFont(font);
    label->setTextColor(sheet.tableRefreshHeaderTextColor());
    label->setShadowColor(sheet.tableRefreshHeaderTextShadowColor());
    label->setShadowOffset(sheet.tableRefreshHeaderTextShadowOffset());
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(UITextAlignment::Center);
    return label;
}
} // namespace

LTTableHeaderDragRefreshView::LTTableHeaderDragRefreshView(CGRect frame, bool header) : UIView(frame), header_(header) {
    auto& sheet = LTSheet();
    CGFloat height = frame.size.height, width = frame.size.width;
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

    // A header's labels are measured from the bottom edge and a footer's from the top, so in both
    // cases they stand near the rows. In a strip 60 high the header has the date at y = 30 and the
    // status at 12; a footer has them at 10 and 28.
    lastUpdatedLabel_ = refreshLabel(CGRectMake(0, header ? height - 30 : 10, width, 20),
                                     sheet.tableRefreshHeaderLastUpdatedFont());
    addSubview(lastUpdatedLabel_);
    statusLabel_ = refreshLabel(CGRectMake(0, header ? height - 48 : 28, width, 20), sheet.tableRefreshHeaderStatusFont());
    addSubview(statusLabel_);

    arrowImage_ = make<UIImageView>(CGRectMake(25, header ? height - 65 : 10, 30, 55));
    arrowImage_->setContentMode(UIViewContentModeScaleAspectFit);
    arrowImage_->setImage(sheet.tableRefreshHeaderArrowImage());
    arrowImage_->setTransform(CGAffineTransformMakeRotation(std::numbers::pi));
    addSubview(arrowImage_);

    activityView_ = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleGray);
    activityView_->setFrame(CGRectMake(30, height - 38, 20, 20));
    // showActivity relies on this: it starts and stops the spinner but does not hide it itself.
    activityView_->setHidesWhenStopped(true);
    addSubview(activityView_);

    // Comes last because it touches the status label, the arrow and the spinner, which must all
    // exist by now. It also replaces the initial status of -1.
    setStatus(LTTableHeaderDragRefreshPullToReload);
}

void LTTableHeaderDragRefreshView::setStatus(int status) {
    switch (status) {
    case LTTableHeaderDragRefreshReleaseToReload:
        showActivity(false, false);
        setImageFlipped(true);
        statusLabel_->setText(LTLocalizedString("Release to update..."));
        break;
    case LTTableHeaderDragRefreshPullToReload:
        showActivity(false, false);
        setImageFlipped(false);
        statusLabel_->setText(header_ ? LTLocalizedString("Pull down to update...")
                                      : LTLocalizedString("Pull up to update..."));
        break;
    case LTTableHeaderDragRefreshLoading:
        showActivity(true, true);
        // The arrow turns back to rest while it fades out, so it is in its resting position when
        // it next appears.
        setImageFlipped(false);
        statusLabel_->setText(LTLocalizedString("Updating..."));
        break;
    default:
        return;
    }
    // Reached from the three known statuses alone, so status_ holds the one whose look was last
    // applied.
    status_ = status;
}

void LTTableHeaderDragRefreshView::setUpdateDate(std::optional<Date> date) {
    lastUpdatedDate_ = date;
    if (!date) {
        lastUpdatedLabel_->setText(LTLocalizedString("Last updated: never"));
        return;
    }
    static const DateFormatter formatter("M/d/yy h:mm a");
    std::string format = LTLocalizedString("Last updated: %@");
    std::string text = formatter.stringFromDate(*date);
    // The date goes in where the localized text has its placeholder, so a translation may put it
    // anywhere. A translation without the placeholder is shown as it stands, with no date.
    auto at = format.find("%@");
    lastUpdatedLabel_->setText(at == std::string::npos ? format : format.replace(at, 2, text));
}

void LTTableHeaderDragRefreshView::setCurrentDate() { setUpdateDate(Clock::now()); }

// Arrow and spinner stand in for each other. Without animation the duration is 0, so the arrow's
// alpha changes at once. Calling this directly leaves status_ and the status text alone.
void LTTableHeaderDragRefreshView::showActivity(bool show, bool animated) {
    if (show)
        activityView_->startAnimating();
    else
        activityView_->stopAnimating();
    UIView::beginAnimations();
    UIView::setAnimationDuration(animated ? ltkDefaultFastTransitionDuration : 0);
    arrowImage_->setAlpha(show ? 0 : 1);
    UIView::commitAnimations();
}

// A header's arrow rests at half a turn and flips to a full turn; a footer's does the reverse. So
// flipped = false gives pi in a header and 2 * pi in a footer, and one status change serves both
// with the arrow pointing opposite ways.
void LTTableHeaderDragRefreshView::setImageFlipped(bool flipped) {
    bool turned = header_ ? flipped : !flipped;
    UIView::beginAnimations();
    UIView::setAnimationDuration(ltkDefaultFastTransitionDuration);
    arrowImage_->setTransform(CGAffineTransformMakeRotation(turned ? std::numbers::pi * 2 : std::numbers::pi));
    UIView::commitAnimations();
}

} // namespace zd
