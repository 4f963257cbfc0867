// AdTableItemCell: the list row that shows a banner.
//
// The forum and thread lists put the banner itself among their rows; this
// cell hosts it, 50 points high on a phone and 60 on a tablet (also before
// the banner has an ad), on a white band as wide as the screen. On a tablet
// the 468-point banner is centred on the screen.
#pragma once

#include "lattice/tables/LTTableControlCell.h"

namespace zd {

class AKBannerView;
class UITableView;
class UIViewController;

class AdTableItemCell : public LTTableFlushViewCell {
public:
    AdTableItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});

    // A banner for a list row: 468 x 60 on a tablet, 320 x 50 otherwise, for
    // the publisher, presenting from the controller, already loading. Null
    // when no ad server is configured (AKSettings) or there is no publisher.
    static Ref<AKBannerView> bannerForList(const std::string& publisherID, const Ref<UIViewController>& controller);

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void layoutSubviews() override;

    const Ref<UIView>& backgroundBand() const { return background_; }

private:
    // Made once: each layout only moves it.
    Ref<UIView> background_;
};

} // namespace zd
