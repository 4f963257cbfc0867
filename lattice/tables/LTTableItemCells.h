// The cells that draw the text items: plain, caption, right caption,
// subtext, subtitle and the "more" row.
//
// Each starts from a platform cell style, takes its fonts and colours from
// the style sheet and answers its row height by measuring with the same
// fonts, line-break modes and widths its labels draw with. Every item cell
// goes through LTTableLinkedItemCell::setObject first, which sets the
// accessory and the selection style from the item's URL.
#pragma once

#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/tables/LTTableViewCell.h"

namespace zd {

class LTImageView;
class LTTableItem;
class UIActivityIndicatorView;
class UIFont;

// Layout constants of the item cells, in points.
inline constexpr float kTableCellSmallMargin = 6;
inline constexpr float kTableCellSpacing = 8;
inline constexpr float kTableCellMargin = 10;
inline constexpr float kTableCellHPadding = 10;
inline constexpr float kTableCellVPadding = 10;
inline constexpr int kTableMessageTextLineCount = 2;

class LTTableLinkedItemCell : public LTTableViewCell {
public:
    using LTTableViewCell::LTTableViewCell;
    Ref<Object> object() const override;
    // Holds the item; a URL gives the accessory (detail button with an
    // accessory URL, else a chevron when the URL pushes a screen) and the
    // sheet's selection style, no URL gives neither.
    void setObject(const Ref<Object>& object) override;

protected:
    const Ref<LTTableItem>& item() const { return item_; }

private:
    Ref<LTTableItem> item_;
};

class LTTableTextItemCell : public LTTableLinkedItemCell {
public:
    LTTableTextItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});
    static Ref<UIFont> textFontForItem(const LTTableItem& item);
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
};

class LTTableCaptionItemCell : public LTTableLinkedItemCell {
public:
    LTTableCaptionItemCell(UITableViewCellStyle style = UITableViewCellStyleValue2, const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    const Ref<UILabel>& captionLabel() { return textLabel(); }
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
};

class LTTableRightCaptionItemCell : public LTTableLinkedItemCell {
public:
    LTTableRightCaptionItemCell(UITableViewCellStyle style = UITableViewCellStyleValue2,
                                const std::string& reuseIdentifier = {});
    const Ref<UILabel>& captionLabel() { return textLabel(); }
    void setObject(const Ref<Object>& object) override;
};

class LTTableSubtextItemCell : public LTTableLinkedItemCell {
public:
    LTTableSubtextItemCell(UITableViewCellStyle style = UITableViewCellStyleValue2,
                           const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    const Ref<UILabel>& captionLabel() { return textLabel(); }
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
};

class LTTableSubtitleItemCell : public LTTableLinkedItemCell {
public:
    LTTableSubtitleItemCell(UITableViewCellStyle style = UITableViewCellStyleValue2,
                            const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    const Ref<UILabel>& subtitleLabel() { return detailTextLabel(); }
    // Made on first use.
    const Ref<LTImageView>& imageView2();
    bool hasImageView() const { return imageView2_ != nullptr; }
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
    void prepareForReuse() override;

private:
    Ref<LTImageView> imageView2_;
};

class LTTableMoreButtonCell : public LTTableSubtitleItemCell {
public:
    LTTableMoreButtonCell(UITableViewCellStyle style = UITableViewCellStyleValue2,
                          const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    bool animating() const { return animating_; }
    // Starts (making it first) or stops the spinner.
    void setAnimating(bool animating);
    const Ref<UIActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

private:
    Ref<UIActivityIndicatorView> activityIndicatorView_;
    bool animating_ = false;
};

} // namespace zd
