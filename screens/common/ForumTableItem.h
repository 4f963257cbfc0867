// ForumTableItem and its cell: a forum or category entry of a list, its
// icon (24 points, or 40 when large) beside a one-line name; the item's URL
// is the screen to open. The cell never takes part in reuse.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"

#include <cstdint>
#include <string>

namespace zd {

class LTImageView;
class UILabel;

class ForumTableItem : public LTTableTextItem {
public:
    static Ref<ForumTableItem> itemWithCaption(std::string caption, std::string imageURL, std::string URL);

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string url) { imageURL_ = std::move(url); }
    bool largeImage() const { return largeImage_; }
    void setLargeImage(bool large) { largeImage_ = large; }
    std::int32_t forumID() const { return forumID_; }
    void setForumID(std::int32_t id) { forumID_ = id; }

private:
    std::string caption_;
    std::string imageURL_;
    bool largeImage_ = false;
    std::int32_t forumID_ = 0;
};

class ForumTableItemCell : public LTTableTextItemCell {
public:
    // The reuse identifier is ignored: these cells are never reused.
    ForumTableItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    // Made on first use.
    const Ref<UILabel>& captionLabel();
    const Ref<LTImageView>& leftImageView();

private:
    Ref<UILabel> captionLabel_;
    Ref<LTImageView> leftImageView_;
};

} // namespace zd
