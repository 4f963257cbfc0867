// ZDTableLongTextItem and its cell: a notice or explanation inside a list,
// its caption on as many lines as it needs, in an optional colour. Lists
// use it for "nothing found" notices and for explanations between rows;
// the row grows with the text up to 2000 points.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"

#include <string>

namespace zd {

class UIColor;

class ZDTableLongTextItem : public LTTableTextItem {
public:
    static Ref<ZDTableLongTextItem> itemWithCaption(std::string caption);
    // Selecting the row opens the URL.
    static Ref<ZDTableLongTextItem> itemWithCaption(std::string caption, std::string URL);

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    // Null: the style sheet's text colour.
    const Ref<UIColor>& captionColor() const { return captionColor_; }
    void setCaptionColor(Ref<UIColor> color) { captionColor_ = std::move(color); }

private:
    std::string caption_;
    Ref<UIColor> captionColor_;
};

class ZDTableLongTextItemCell : public LTTableTextItemCell {
public:
    static constexpr CGFloat kMaxCaptionHeight = 2000;

    ZDTableLongTextItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                            const std::string& reuseIdentifier = {});

    // The caption measured in the sheet's font over the table's width less
    // the cell insets and margins, plus the vertical insets; 20 without one.
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    // Made on first use.
    const Ref<UILabel>& captionLabel();

private:
    Ref<UILabel> captionLabel_;
};

} // namespace zd
