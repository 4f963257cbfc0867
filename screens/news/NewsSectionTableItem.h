// NewsSectionTableItem and its cell: one article of a news section, its
// picture (when it has one) on the left, the bold title over a grey
// summary, and the date at the bottom right. Selecting it opens the
// article's URL.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"

#include <string>

namespace zd {

class LTImageView;
class UILabel;

class NewsSectionTableItem : public LTTableTextItem {
public:
    static Ref<NewsSectionTableItem> itemWithTitle(std::string title, std::string summary, std::string date,
                                                   std::string URL);

    const std::string& newsTitle() const { return newsTitle_; }
    void setNewsTitle(std::string title) { newsTitle_ = std::move(title); }
    const std::string& newsSummary() const { return newsSummary_; }
    void setNewsSummary(std::string summary) { newsSummary_ = std::move(summary); }
    // Empty: no picture.
    const std::string& newsImage() const { return newsImage_; }
    void setNewsImage(std::string image) { newsImage_ = std::move(image); }
    const std::string& newsDate() const { return newsDate_; }
    void setNewsDate(std::string date) { newsDate_ = std::move(date); }

private:
    std::string newsTitle_, newsSummary_, newsImage_, newsDate_;
};

class NewsSectionTableItemCell : public LTTableTextItemCell {
public:
    static constexpr CGFloat kRowHeight = 89;
    // The date's strip at the foot of the row.
    static constexpr CGFloat kDateHeight = 14;

    NewsSectionTableItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                             const std::string& reuseIdentifier = {});

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
    void prepareForReuse() override;

    // Each made on first use and added to the content view.
    const Ref<UILabel>& titleLabel();
    const Ref<UILabel>& summaryLabel();
    const Ref<UILabel>& dateLabel();
    const Ref<LTImageView>& newsImageView();
    // Without making it.
    const Ref<LTImageView>& currentImageView() const { return imageView_; }

private:
    Ref<UILabel> titleLabel_, summaryLabel_, dateLabel_;
    Ref<LTImageView> imageView_;
};

} // namespace zd
