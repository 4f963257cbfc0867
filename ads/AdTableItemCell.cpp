/*
 * Builds the banner for a list row and lays the row out around it. The row height and the banner's
 * size each branch on LTIsPad, so the two must change together: a 60-point row holds the 468 x 60
 * banner, a 50-point row the 320 x 50 one. Layout uses that same height for the band behind the
 * banner.
 */
#include "ads/AdTableItemCell.h"

#include "ads/AKBannerView.h"
#include "ads/AKRequest.h"
#include "ads/AKSettings.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "platform/graphics/UIColor.h"

namespace zd {
namespace {

CGFloat rowHeight() { return LTIsPad() ? 60 : 50; }

} // namespace

AdTableItemCell::AdTableItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableFlushViewCell(style, reuseIdentifier) {
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

Ref<AKBannerView> AdTableItemCell::bannerForList(const std::string& publisherID,
                                                 const Ref<UIViewController>& controller) {
    if (publisherID.empty() || !AKSettings::shared().adsEnabled()) return nullptr;
    auto banner = make<AKBannerView>(LTIsPad() ? CGRectMake(0, 0, 468, 60) : CGRectMake(0, 0, 320, 50));
    banner->setAdUnitID(publisherID);
    banner->setRootViewController(controller);
    banner->loadRequest(AKRequest::request());
    return banner;
}

CGFloat AdTableItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) { return rowHeight(); }

void AdTableItemCell::layoutSubviews() {
    LTTableFlushViewCell::layoutSubviews();
    const Ref<UIView>& content = contentView();
    CGRect frame = content ? content->frame() : CGRectZero;
    const CGFloat screenWidth = LTScreenBounds().size.width;
    // 234 is half of 468: on a screen 1024 points wide the banner starts at 512 - 234 = 278.
    if (LTIsPad()) frame.origin.x = screenWidth * 0.5 - 234;
    if (view()) view()->setFrame(frame);
    if (!content) return;
    if (!background_) {
        background_ = make<UIView>(CGRectZero);
        background_->setBackgroundColor(UIColor::whiteColor());
        // Index 0 keeps the band under the banner, which would otherwise be covered.
        content->insertSubviewAtIndex(background_, 0);
    }
    background_->setFrame(CGRectMake(0, 0, screenWidth, rowHeight()));
}

} // namespace zd
