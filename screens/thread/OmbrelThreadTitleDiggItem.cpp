/*
 * Shows a thread's title centred beside its digg view in a table row of fixed height. setObject()
 * takes the text, the diggs and the thread id from the item, and layoutSubviews() places both
 * views. The label is made on first use and kept as the cell is reused, whereas the digg view is
 * built anew for each new item.
 */
#include "screens/thread/OmbrelThreadTitleDiggItem.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/OmbrelDiggView.h"

namespace zd {

OmbrelThreadTitleDiggItemCell::OmbrelThreadTitleDiggItemCell(UITableViewCellStyle style,
                                                             const std::string& reuseIdentifier)
    : LTTableTextItemCell(style, reuseIdentifier) {}

OmbrelThreadTitleDiggItemCell::~OmbrelThreadTitleDiggItemCell() = default;

CGFloat OmbrelThreadTitleDiggItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) {
    return kRowHeight;
}

const Ref<UILabel>& OmbrelThreadTitleDiggItemCell::threadTitleLabel() {
    if (!threadTitleLabel_) {
        threadTitleLabel_ = make<UILabel>();
        threadTitleLabel_->setFont(UIFont::boldSystemFontOfSize(14));
        threadTitleLabel_->setBackgroundColor(UIColor::clearColor());
        threadTitleLabel_->setNumberOfLines(0);
        threadTitleLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
        threadTitleLabel_->setTextAlignment(UITextAlignment::Center);
        contentView()->addSubview(threadTitleLabel_);
    }
    return threadTitleLabel_;
}

void OmbrelThreadTitleDiggItemCell::setObject(const Ref<Object>& object) {
    // Setting the same object again rebuilds nothing, so a change inside an item already showing
    // is not picked up this way.
    if (object != this->object()) {
        LTTableLinkedItemCell::setObject(object);
        if (auto item = cast<OmbrelThreadTitleDiggItem>(object)) {
            auto background = make<UIView>();
            background->setBackgroundColor(UIColor::colorWithRed(228 / 255.0, 230 / 255.0, 235 / 255.0, 1));
            setBackgroundView(background);
            threadTitleLabel()->setText(item->threadTitle());
            // Without this a reused cell would keep the previous thread's view under the new one.
            if (diggView_) diggView_->removeFromSuperview();
            diggView_ = make<OmbrelDiggView>(item->diggs(), false);
            diggView_->setAllowTap(!item->hasDigged());
            diggView_->setThreadID(item->threadID());
            contentView()->addSubview(diggView_);
        }
    }
    // Outside the check, so it also overrides an accessory that the base class may have set.
    setAccessoryType(UITableViewCellAccessoryNone);
}

void OmbrelThreadTitleDiggItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    // Takes the longer side in landscape, as the frame is read in portrait terms. At a width of
    // 320 the label is 235 wide and ends 15 short of the edge.
    CGFloat width = UIInterfaceOrientationIsLandscape(LTInterfaceOrientation()) ? frame.size.height : frame.size.width;
    threadTitleLabel()->setFrame(CGRectMake(70, 10, width - 85, 40));
    if (diggView_) diggView_->setFrame(CGRectMake(5, 5, 50, 50));
}

} // namespace zd
