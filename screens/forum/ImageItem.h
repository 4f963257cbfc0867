// ImageItem and its cell: the banner picture a branded build appends as the
// last row of its forum lists. The picture is the bundle's picture of that
// name, else its variant for the device and orientation
// ("<name>-iphone-portrait.png", "<name>-ipad-landscape.png"...); the row is
// as high as the picture, 0 without one. Selecting the row opens linkURL.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"

#include <string>

namespace zd {

class UIImage;
class UIImageView;

class ImageItem : public LTTableLinkedItem {
public:
    static Ref<ImageItem> itemWithImage(std::string imageURL, std::string linkURL);

    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string name) { imageURL_ = std::move(name); }
    const std::string& linkURL() const { return linkURL_; }
    void setLinkURL(std::string URL) { linkURL_ = std::move(URL); }

    // The picture for the device and orientation of now; null when none.
    Ref<UIImage> image() const;

private:
    std::string imageURL_, linkURL_;
};

class ImageItemCell : public LTTableLinkedItemCell {
public:
    ImageItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    const Ref<UIImageView>& imageView2() const { return imageView2_; }

private:
    Ref<UIImageView> imageView2_;
};

} // namespace zd
