/*
 * Builds the item for one news article and the cell that draws it. setObject copies the item's
 * texts into labels that are made on first use, and layoutSubviews later reads the same item again
 * to measure and place them. Whether imageView_ exists follows the article: it is made only for an
 * item with a picture and dropped in prepareForReuse, while the labels stay with the cell and are
 * overwritten. Both setObject and layoutSubviews leave a row of another type to the base class.
 */
#include "screens/news/NewsSectionTableItem.h"

#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTImageView.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "screens/common/DefaultStyleSheet.h"

#include <algorithm>
#include <cmath>

namespace zd {

Ref<NewsSectionTableItem> NewsSectionTableItem::itemWithTitle(std::string title, std::string summary, std::string date,
                                                              std::string URL) {
    auto item = make<NewsSectionTableItem>();
    // The inherited text is set first, while title still holds its string; the next line moves it
    // away.
    item->setText(title);
    item->setNewsTitle(std::move(title));
    item->setNewsSummary(std::move(summary));
    item->setNewsDate(std::move(date));
    item->setURL(std::move(URL));
    return item;
}

NewsSectionTableItemCell::NewsSectionTableItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableTextItemCell(style, reuseIdentifier) {}

// One height for every article, whatever its text: layoutSubviews trims title and summary to fit,
// and the picture, 84 points high from y = 2, ends at 86 of the 89.
CGFloat NewsSectionTableItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) { return kRowHeight; }

const Ref<UILabel>& NewsSectionTableItemCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = make<UILabel>();
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(14));
        // As many lines as layoutSubviews sized its box for: two over a
        // summary, more without one.
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setLineBreakMode(UILineBreakMode::TailTruncation);
        titleLabel_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(titleLabel_);
    }
    return titleLabel_;
}

const Ref<UILabel>& NewsSectionTableItemCell::summaryLabel() {
    if (!summaryLabel_) {
        summaryLabel_ = make<UILabel>();
        summaryLabel_->setFont(UIFont::systemFontOfSize(12));
        summaryLabel_->setTextColor(UIColor::darkGrayColor());
        summaryLabel_->setNumberOfLines(0);
        summaryLabel_->setLineBreakMode(UILineBreakMode::TailTruncation);
        summaryLabel_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(summaryLabel_);
    }
    return summaryLabel_;
}

const Ref<UILabel>& NewsSectionTableItemCell::dateLabel() {
    if (!dateLabel_) {
        dateLabel_ = make<UILabel>();
        dateLabel_->setFont(UIFont::systemFontOfSize(10));
        dateLabel_->setTextColor(UIColor::blueColor());
        dateLabel_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(dateLabel_);
    }
    return dateLabel_;
}

const Ref<LTImageView>& NewsSectionTableItemCell::newsImageView() {
    if (!imageView_) {
        imageView_ = make<LTImageView>();
        imageView_->setBackgroundColor(UIColor::clearColor());
        // Without a global style sheet the picture is simply shown unstyled.
        if (Ref<LTStyleSheet> sheet = LTStyleSheet::globalStyleSheet())
            imageView_->setStyle(sheet->styleWithSelector("inlineImage"));
        imageView_->setContentMode(UIViewContentModeScaleAspectFill);
        contentView()->addSubview(imageView_);
    }
    return imageView_;
}

void NewsSectionTableItemCell::prepareForReuse() {
    LTTableTextItemCell::prepareForReuse();
    // The next article may have no picture: the view goes with this one.
    if (imageView_) {
        imageView_->removeFromSuperview();
        imageView_.reset();
    }
}

void NewsSectionTableItemCell::setObject(const Ref<Object>& object) {
    // Setting the same object again does nothing, so a change made to an item already on show does
    // not reach the labels this way.
    if (object == this->object()) return;
    LTTableTextItemCell::setObject(object);
    auto* item = dynamic_cast<const NewsSectionTableItem*>(object.get());
    if (!item) return;
    // The row colour exists only on DefaultStyleSheet; under another sheet, or with no colour set,
    // the background stays as the base class left it.
    if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        if (Ref<UIColor> color = sheet->tableCellBackgroundColor()) {
            Ref<UIView> background = make<UIView>();
            background->setBackgroundColor(color);
            setBackgroundView(background);
        }
    // Both texts are set even when empty, which clears what a reused cell showed before.
    titleLabel()->setText(item->newsTitle());
    summaryLabel()->setText(item->newsSummary());
    // A reused cell keeps no date of the article it showed before.
    if (!item->newsDate().empty()) dateLabel()->setText(item->newsDate());
    else if (dateLabel_) dateLabel_->setText({});
    // Calling newsImageView() creates the view, so it is called only for an article with a
    // picture; layoutSubviews takes a null imageView_ to mean there is nothing to place.
    if (!item->newsImage().empty()) newsImageView()->setUrlPath(item->newsImage());
    // The stock label would draw the title a second time.
    if (textLabel()) textLabel()->setText("");
}

void NewsSectionTableItemCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    auto* item = dynamic_cast<const NewsSectionTableItem*>(object().get());
    if (!item) return;
    const CGRect content = contentView()->bounds();
    const bool picture = !item->newsImage().empty();
    // Either way the text ends 5 points before the right edge: in a content view 320 wide, 85 +
    // 230 with a picture and 5 + 310 without both give 315.
    const CGFloat x = picture ? 85 : 5;
    const CGFloat width = content.size.width - (picture ? 90 : 10);
    const Ref<UILabel>& title = titleLabel();
    const Ref<UILabel>& summary = summaryLabel();
    if (!item->newsSummary().empty()) {
        // Two lines of title at most, and as many whole lines of summary as
        // fit above the date, counted in the fonts' own line heights: a
        // title that wraps leaves the summary a line less, in any script.
        const CGFloat titleLine = title->font()->lineHeight(), summaryLine = summary->font()->lineHeight();
        CGSize titleSize = sizeWithFont(item->newsTitle(), title->font(), CGSizeMake(width, 2 * titleLine));
        // For example, with content 89 high and line heights of 18 and 15, a one-line title leaves
        // 89 - 14 - 20 = 55 points, so 3 summary lines; a two-line title leaves 37, so 2. The max
        // keeps a tall title font from giving a negative count.
        const CGFloat room = content.size.height - kDateHeight - (2 + titleSize.height);
        const CGFloat lines = std::max(CGFloat(0), std::floor(room / summaryLine));
        CGSize summarySize = sizeWithFont(item->newsSummary(), summary->font(), CGSizeMake(width, lines * summaryLine));
        title->setFrame(CGRectMake(x, 2, width, titleSize.height));
        // With no whole line to spare the height is forced to 0 instead of trusting a measurement
        // made in a box of no height.
        summary->setFrame(CGRectMake(x, 2 + titleSize.height, width, lines > 0 ? summarySize.height : 0));
    } else {
        // Without a summary the title may grow to 64 points, ending at 66 at most, above the date
        // strip that starts at 75 in an 89-point content view.
        CGSize titleSize = sizeWithFont(item->newsTitle(), title->font(), CGSizeMake(width, 64));
        title->setFrame(CGRectMake(x, 2, width, titleSize.height));
        summary->setFrame(CGRectZero);
    }
    if (imageView_) imageView_->setFrame(CGRectMake(2, 2, 84, 84));
    if (dateLabel_) {
        // The frame is only as wide as the text, up to 250 points, so subtracting that width puts
        // the date flush right, 5 points from the edge.
        CGSize dateSize = sizeWithFont(dateLabel_->text(), dateLabel_->font(), CGSizeMake(250, 14));
        dateLabel_->setFrame(CGRectMake(content.size.width - 5 - dateSize.width, content.size.height - kDateHeight,
                                        dateSize.width, dateSize.height));
    }
}

} // namespace zd
