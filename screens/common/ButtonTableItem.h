// ButtonTableItem and its cell: a list row of one to three buttons (left,
// centre, right) with an optional caption line under them, or a caption
// alone, for actions inside a list such as a thread's paging footer.
//
// Each button's action holds its target weakly: a tap after the target has
// gone does nothing. The cell never takes part in reuse, so every row gets
// a fresh one.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"
#include "platform/ui/UIAction.h"

#include <optional>
#include <string>

namespace zd {

class LTButton;
class UILabel;

class ButtonTableItem : public LTTableLinkedItem {
public:
    ButtonTableItem() = default;

    static Ref<ButtonTableItem> itemCenterButtonText(UIAction action, std::string text);
    static Ref<ButtonTableItem> itemLeftButtonText(UIAction action, std::string text);
    static Ref<ButtonTableItem> itemRightButtonText(UIAction action, std::string text);
    void setCenterButtonText(UIAction action, std::string text);
    void setLeftButtonText(UIAction action, std::string text);
    void setRightButtonText(UIAction action, std::string text);

    // No title: no button there.
    const std::optional<std::string>& cButtonText() const { return cButtonText_; }
    const UIAction& cAction() const { return cAction_; }
    const std::optional<std::string>& lButtonText() const { return lButtonText_; }
    const UIAction& lAction() const { return lAction_; }
    const std::optional<std::string>& rButtonText() const { return rButtonText_; }
    const UIAction& rAction() const { return rAction_; }
    const std::optional<std::string>& caption() const { return caption_; }
    void setCaption(std::optional<std::string> caption) { caption_ = std::move(caption); }
    bool gray() const { return gray_; }
    void setGray(bool gray) { gray_ = gray; }

    bool hasButton() const { return cButtonText_ || lButtonText_ || rButtonText_; }

private:
    std::optional<std::string> cButtonText_, lButtonText_, rButtonText_;
    UIAction cAction_, lAction_, rAction_;
    std::optional<std::string> caption_;
    bool gray_ = true;
};

class ButtonTableItemCell : public LTTableLinkedItemCell {
public:
    // The reuse identifier is ignored: these cells are never reused.
    ButtonTableItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});

    // 95 with a button and a caption, else 60.
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    const Ref<LTButton>& cButton() const { return cButton_; }
    const Ref<LTButton>& lButton() const { return lButton_; }
    const Ref<LTButton>& rButton() const { return rButton_; }
    const Ref<UILabel>& caption() const { return caption_; }

private:
    Ref<LTButton> cButton_, lButton_, rButton_;
    Ref<UILabel> caption_;
};

} // namespace zd
