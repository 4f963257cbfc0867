// ProfilePhotosAlbumsTableAlbumItem: one photo album's row, and the cell
// that draws it: a grey strip with the date and "[photo count]" over the
// cover, title and description.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"

#include <optional>
#include <string>

namespace zd {

class LTThumbView;
class UILabel;

// Holds an album's texts for its row, and the id a tap uses to open the album. The cell draws
// these fields, not the inherited text.
class ProfilePhotosAlbumsTableAlbumItem : public LTTableTextItem {
public:
    static constexpr const char* NoCover = "bundle://no-album-cover.png";

    int albumID() const { return albumID_; }
    void setAlbumID(int id) { albumID_ = id; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<std::string>& description() const { return description_; }
    void setDescription(std::optional<std::string> description) { description_ = std::move(description); }
    const std::optional<std::string>& coverURL() const { return coverURL_; }
    void setCoverURL(std::optional<std::string> url) { coverURL_ = std::move(url); }
    const std::optional<std::string>& photoCount() const { return photoCount_; }
    void setPhotoCount(std::optional<std::string> count) { photoCount_ = std::move(count); }
    const std::optional<std::string>& updateDate() const { return updateDate_; }
    void setUpdateDate(std::optional<std::string> date) { updateDate_ = std::move(date); }

    // The cover the row shows: the album's when it is a web address, else
    // the stand-in.
    std::string coverToShow() const;

private:
    int albumID_ = 0;
    std::optional<std::string> title_, description_, coverURL_, photoCount_, updateDate_;
};

// Draws one album item. The view accessors do not return null: each creates its view on the first
// call and returns the same one afterwards.
class ProfilePhotosAlbumsTableAlbumItemCell : public LTTableTextItemCell {
public:
    // Must agree with the frames in layoutSubviews: the strip ends at 20, the cover runs from 25
    // to 75, and 5 points stay free below.
    static constexpr CGFloat RowHeight = 80;

    ProfilePhotosAlbumsTableAlbumItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                                          const std::string& reuseIdentifier = {});
    // Static, so a height can be had without a cell; it is the same for every item.
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    const Ref<LTThumbView>& cover();
    const Ref<UILabel>& titleLabel();
    const Ref<UILabel>& descriptionLabel();
    const Ref<UIView>& footerBar();
    const Ref<UILabel>& photoCountLabel();
    const Ref<UILabel>& updateDateLabel();

private:
    // These fields are null until their accessor first runs, so go through the accessors.
    Ref<LTThumbView> cover_;
    Ref<UILabel> titleLabel_, descriptionLabel_, photoCountLabel_, updateDateLabel_;
    Ref<UIView> footerBar_;
};

} // namespace zd
