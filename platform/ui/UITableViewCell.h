// UITableViewCell: one row of a table.
//
// A cell lays out its parts by its style: a text label, a detail label (to
// the right in Value1, beside a blue caption in Value2, below in Subtitle)
// and an image on the left, all inside the content view; an accessory
// (disclosure chevron, detail button, checkmark or any view) sits on the
// right. Selection and highlighting colour the row blue or grey and turn the
// labels to their highlighted colours. Cells with a reuse identifier are
// kept by the table when they scroll away and handed out again by
// dequeueReusableCellWithIdentifier, after prepareForReuse. While editing,
// the table gives the cell its editing control (a red minus or a green
// plus), a reorder grip on the right when the row can move, and the red
// "Delete" button that a minus or a swipe brings up.
#pragma once

#include "platform/graphics/CGColor.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <string>

namespace zd {

class UIButton;
class UIImageView;
class UILabel;
class UITableView;

enum UITableViewCellStyle : int {
    UITableViewCellStyleDefault,
    UITableViewCellStyleValue1,
    UITableViewCellStyleValue2,
    UITableViewCellStyleSubtitle,
};

enum UITableViewCellAccessoryType : int {
    UITableViewCellAccessoryNone,
    UITableViewCellAccessoryDisclosureIndicator,
    UITableViewCellAccessoryDetailDisclosureButton,
    UITableViewCellAccessoryCheckmark,
};

enum UITableViewCellSelectionStyle : int {
    UITableViewCellSelectionStyleNone,
    UITableViewCellSelectionStyleBlue,
    UITableViewCellSelectionStyleGray,
};

enum UITableViewCellEditingStyle : int {
    UITableViewCellEditingStyleNone,
    UITableViewCellEditingStyleDelete,
    UITableViewCellEditingStyleInsert,
};

class UITableViewCell : public UIView {
public:
    // Where a cell of a grouped table sits in its section; set by the table.
    enum class GroupPosition { None, Single, Top, Middle, Bottom };

    UITableViewCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    virtual void prepareForReuse();

    const Ref<UIView>& contentView() const { return contentView_; }
    const Ref<UILabel>& textLabel();
    // Null for the default style, which has no detail.
    const Ref<UILabel>& detailTextLabel();
    const Ref<UIImageView>& imageView();
    const Ref<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(const Ref<UIView>& view);
    const Ref<UIView>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const Ref<UIView>& view);

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    const Ref<UIView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(const Ref<UIView>& view);
    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { selectionStyle_ = style; }
    long indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(long level);
    CGFloat indentationWidth() const { return indentationWidth_; }
    void setIndentationWidth(CGFloat width);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);

    // The control shown on the left while editing.
    UITableViewCellEditingStyle editingStyle() const { return editingStyle_; }
    // Whether the content moves right for the editing control.
    bool shouldIndentWhileEditing() const { return shouldIndentWhileEditing_; }
    bool showsReorderControl() const { return showsReorderControl_; }
    bool showingDeleteConfirmation() const { return deleteButton_ != nullptr; }
    // The grip that moves the row; null unless shown.
    const Ref<UIView>& reorderControl() const { return reorderControl_; }

    // Set by the table.
    void setEditingStyle(UITableViewCellEditingStyle style);
    void setShouldIndentWhileEditing(bool indent);
    void setShowsReorderControl(bool shows);
    void setShowingDeleteConfirmation(bool showing);
    // The minus or plus tapped.
    void setEditingControlHandler(std::function<void()> handler) { editingControlTapped_ = std::move(handler); }
    void setGroupPosition(GroupPosition position);
    GroupPosition groupPosition() const { return groupPosition_; }
    // A plain table's line under the row; transparent for none.
    void setSeparatorColor(const CGColor& color);
    void setAccessoryHandler(std::function<void()> handler) { accessoryTapped_ = std::move(handler); }
    // The "Delete" confirmation tapped.
    void setDeleteHandler(std::function<void()> handler) { deleteTapped_ = std::move(handler); }

    // Whether what the cell draws may reach out of its row: a line whose
    // marks (over its capitals, under its letters) pass the row's top or
    // bottom edge. The table then keeps the cell's drawing to its row and
    // draws what reaches out over the rows beside it, after every row's
    // background: the row is drawn three times (itself, and the bands above
    // and below it), so a row answers yes only where ink really leaves it.
    // The default asks the cell's own labels for the ink their glyphs paint
    // (UILabel::inkForTextInRect); a cell that draws text of its own near
    // its edges says so.
    virtual bool drawingReachesOutOfRow();

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override;

private:
    void updateHighlight();
    void updateEditingControls();
    Ref<UIView> makeAccessory();

    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    Ref<UIView> contentView_;
    Ref<UILabel> textLabel_;
    Ref<UILabel> detailTextLabel_;
    Ref<UIImageView> imageView_;
    Ref<UIView> backgroundView_;
    Ref<UIView> selectedBackgroundView_;
    Ref<UIView> accessoryView_;
    Ref<UIView> builtAccessory_;
    Ref<UIView> editingControl_;
    Ref<UIView> reorderControl_;
    Ref<UIView> deleteButton_;
    UITableViewCellEditingStyle editingStyle_ = UITableViewCellEditingStyleDelete;
    bool shouldIndentWhileEditing_ = true;
    bool showsReorderControl_ = false;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleBlue;
    GroupPosition groupPosition_ = GroupPosition::None;
    CGColor separatorColor_ = CGColor::gray(0.88);
    long indentationLevel_ = 0;
    CGFloat indentationWidth_ = 10;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    std::function<void()> accessoryTapped_;
    std::function<void()> deleteTapped_;
    std::function<void()> editingControlTapped_;
};

} // namespace zd
