/*
 * Shows one forum thread as a picture card. Binding an item fills the title, picture and date
 * views, and the layout pass then places them at fixed offsets, one set for tablets and one for
 * phones. Both steps reach the views through accessors that create them on first use, so either
 * may run first on a new cell. The row height is a static function, so a table can size rows
 * without having a cell.
 */
#include "screens/forum/WendfarGuideCell.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTImageView.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/forum/ThreadSummaryTableItem.h"

namespace zd {

WendfarGuideCell::WendfarGuideCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableTextItemCell(style, reuseIdentifier) {}

CGFloat WendfarGuideCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) {
    // Neither argument is read, so cards share one height per device: 105 on a phone, 105 + 10 =
    // 115 on a tablet. The offsets in layoutSubviews must stay within it; the date, for example,
    // ends at 85 + 16 = 101.
    return LTIsPad() ? kRowHeight + kTabletExtraHeight : kRowHeight;
}

const Ref<UILabel>& WendfarGuideCell::threadTitleLabel() {
    if (!threadTitleLabel_) {
        threadTitleLabel_ = make<UILabel>();
        threadTitleLabel_->setFont(UIFont::boldSystemFontOfSize(14));
        threadTitleLabel_->setBackgroundColor(UIColor::clearColor());
        // Zero means no limit on lines, so a long title wraps instead of being cut after the first
        // line.
        threadTitleLabel_->setNumberOfLines(0);
        threadTitleLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
        contentView()->addSubview(threadTitleLabel_);
    }
    return threadTitleLabel_;
}

const Ref<UILabel>& WendfarGuideCell::threadDateLabel() {
    if (!threadDateLabel_) {
        threadDateLabel_ = make<UILabel>();
        threadDateLabel_->setFont(UIFont::systemFontOfSize(12));
        threadDateLabel_->setBackgroundColor(UIColor::clearColor());
        threadDateLabel_->setTextAlignment(UITextAlignment::Right);
        // The cast gives null when the global sheet is of another class; the label then keeps its
        // default colour.
        if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
            threadDateLabel_->setTextColor(sheet->forumViewThreadDateTextColor());
        threadDateLabel_->setNumberOfLines(1);
        // A date too wide for its frame shrinks from 12 points, but not below 10.
        threadDateLabel_->setAdjustsFontSizeToFitWidth(true);
        threadDateLabel_->setMinimumFontSize(10);
        contentView()->addSubview(threadDateLabel_);
    }
    return threadDateLabel_;
}

const Ref<LTImageView>& WendfarGuideCell::threadImage() {
    if (!threadImage_) {
        threadImage_ = make<LTImageView>();
        threadImage_->setBackgroundColor(UIColor::clearColor());
        threadImage_->setContentMode(UIViewContentModeScaleAspectFit);
        contentView()->addSubview(threadImage_);
    }
    return threadImage_;
}

void WendfarGuideCell::setObject(const Ref<Object>& object) {
    // Setting the object the cell already holds skips the refill, so a change inside that same
    // item does not reach the views from here.
    if (object != this->object()) {
        LTTableTextItemCell::setObject(object);
        // Null or another kind of object fails this cast and gets only the base class's handling.
        if (auto* item = dynamic_cast<const ThreadSummaryTableItem*>(object.get())) {
            if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
                if (Ref<UIColor> color = sheet->tableCellBackgroundColor()) {
                    Ref<UIView> background = make<UIView>();
                    background->setBackgroundColor(color);
                    setBackgroundView(background);
                }
            // A reused card keeps no title of the thread it showed before.
            threadTitleLabel()->setText(item->threadTitle().value_or(std::string()));
            threadImage()->setUrlPath(item->threadAvatar());
            threadDateLabel()->setText(item->threadDate());
            // A read card gives its title less weight.
            threadTitleLabel()->setFont(item->threadNew() != 1 ? UIFont::systemFontOfSize(16)
                                                               : UIFont::boldSystemFontOfSize(14));
            // The stock label would draw the title a second time.
            textLabel()->setText("");
        }
    }
    // Stands outside the check, so it also runs for an unchanged object, and after the base class
    // has had its turn.
    setAccessoryType(UITableViewCellAccessoryNone);
}

void WendfarGuideCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    const CGFloat width = ThreadSummaryTableItemCell::rowWidth();
    if (LTIsPad()) {
        threadImage()->setFrame(CGRectMake(5, 15, 90, 90));
        threadTitleLabel()->setFrame(CGRectMake(105, 15, width - 100, 40));
    } else {
        threadImage()->setFrame(CGRectMake(5, 15, 75, 80));
        threadTitleLabel()->setFrame(CGRectMake(85, 15, width - 80, 40));
    }
    // Right-aligned text ends 5 points from the row's edge: at a width of 320 the frame runs from
    // 145 to 315.
    threadDateLabel()->setFrame(CGRectMake(width - 175, 85, 170, 16));
}

} // namespace zd
