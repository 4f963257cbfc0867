// CategoryTableItem and its cell: one row of the forum directory, a
// category or a forum with its name, description and icon.
//
// A forum row carries the query the directory stores with the forum when it
// is opened ("forumID", "forumURL", "forumName", "parentURL", "favs"); a
// category row has none. The cell is 94 points high when there is a
// description and 75 without, with the icon in a rounded frame at the left.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"

#include <optional>
#include <string>

namespace zd {

class LTImageView;
class UILabel;

class CategoryTableItem : public LTTableTextItem {
public:
    static Ref<CategoryTableItem> itemWithName(std::string name, std::string desc, std::optional<std::string> iconURL,
                                               std::string URL, std::optional<Dictionary> query);

    const std::string& catName() const { return catName_; }
    const std::string& catDesc() const { return catDesc_; }
    const std::optional<std::string>& catIconURL() const { return catIconURL_; }
    // Forum rows only.
    const std::optional<Dictionary>& query() const { return query_; }
    bool isForum() const { return query_.has_value(); }

    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    std::string catName_, catDesc_;
    std::optional<std::string> catIconURL_;
    std::optional<Dictionary> query_;
};

class CategoryTableItemCell : public LTTableTextItemCell {
public:
    static constexpr const char* DefaultIconURL = "bundle://folder.png";

    CategoryTableItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                          const std::string& reuseIdentifier = {});

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
    void prepareForReuse() override;

    // Made on first use.
    const Ref<UILabel>& catNameLabel();
    const Ref<UILabel>& catDescLabel();
    const Ref<LTImageView>& catIcon();

private:
    Ref<UILabel> catNameLabel_, catDescLabel_;
    Ref<LTImageView> catIcon_;
};

} // namespace zd
