// LTPickerTextField: the recipient picker, a search field in which each
// chosen result becomes a token laid out before the typing position.
//
// Tokens (LTPickerViewCell) wrap onto further lines and the field grows
// downwards. The user types to search, picks a result row to add a token,
// taps a token to select it and removes it with Backspace: in an empty
// field the first Backspace selects the last token and the second removes
// it; typing over a selected token replaces it. Whether a token is selected
// is state of the field, never text: text() is only what the user typed. A
// field without a data source is a plain one-line field laid out the same
// way (the composer's subject and text fields).
#pragma once

#include "lattice/compose/LTSearchTextField.h"
#include "lattice/views/LTView.h"

#include <vector>

namespace zd {

class LTPickerTextField;
class UILabel;

// Optional messages of the picker's owner.
class LTPickerTextFieldDelegate : public LTSearchTextFieldDelegate {
public:
    virtual void textFieldDidAddCellAtIndex(LTPickerTextField&, long /*index*/) {}
    virtual void textFieldDidRemoveCellAtIndex(LTPickerTextField&, long /*index*/) {}
    virtual void textFieldDidResize(LTPickerTextField&) {}
};

// One token: a label in a style-drawn box.
class LTPickerViewCell : public LTView {
public:
    static constexpr CGFloat MaximumWidth = 250;

    explicit LTPickerViewCell(CGRect frame = CGRectZero);

    const Ref<Object>& object() const { return object_; }
    void setObject(Ref<Object> object) { object_ = std::move(object); }
    std::string label() const;
    void setLabel(const std::string& label);
    const Ref<UIFont>& font() const;
    void setFont(const Ref<UIFont>& font);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    const Ref<UILabel>& labelView() const { return labelView_; }

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    std::string visibleText() const override;

private:
    Ref<Object> object_;
    Ref<UILabel> labelView_;
    bool selected_ = false;
};

class LTPickerTextField : public LTSearchTextField {
public:
    static constexpr CGFloat LineGap = 12;
    static constexpr CGFloat Margin = 8;
    static constexpr CGFloat RightViewSide = 38;
    static constexpr CGFloat TokenGap = 8;
    static constexpr CGFloat TokenRaise = 3;
    static constexpr CGFloat MinimumTypingRoom = 50;

    explicit LTPickerTextField(CGRect frame = CGRectZero);

    const std::vector<Ref<LTPickerViewCell>>& cellViews() const { return cellViews_; }
    // The tokens' objects in order (null for a token without one).
    std::vector<Ref<Object>> cells() const;
    Ref<LTPickerViewCell> selectedCell() const { return selectedCell_.lock(); }
    void setSelectedCell(const Ref<LTPickerViewCell>& cell);
    int lineCount() const { return lineCount_; }
    CGPoint cursorOrigin() const { return cursorOrigin_; }

    void addCellWithObject(const Ref<Object>& object);
    // Removes the token holding that very object (not an equal one).
    void removeCellWithObject(const Ref<Object>& object);
    // Tells no delegate and leaves the text alone.
    void removeAllCells();
    void removeSelectedCell();
    void selectLastCell();
    std::string labelForObject(const Ref<Object>& object);

    // Line metrics in the field's font.
    CGFloat marginY() const;
    CGFloat topOfLine(int line) const;
    CGFloat centerOfLine(int line) const;
    CGFloat heightWithLines(int lines) const;

    void setText(const std::string& text) override;
    bool shouldUpdate(bool deletion) override;
    void showSearchResults(bool show) override;
    CGRect rectForSearchResults(bool withKeyboard) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    CGRect textRectForBounds(CGRect bounds) const override;
    CGRect editingRectForBounds(CGRect bounds) const override { return textRectForBounds(bounds); }
    CGRect placeholderRectForBounds(CGRect bounds) const override;
    CGRect leftViewRectForBounds(CGRect bounds) const override;
    CGRect rightViewRectForBounds(CGRect bounds) const override;
    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    // Lays the tokens out from the cursor's start; answers the height.
    CGFloat layoutCells();
    void scrollToVisibleLine(bool animated);
    void scrollToEditingLine(bool animated);

private:
    CGFloat lineHeight() const;
    void updateHeight();
    Ref<LTPickerTextFieldDelegate> pickerDelegate() const;

    std::vector<Ref<LTPickerViewCell>> cellViews_;
    Weak<LTPickerViewCell> selectedCell_;
    int lineCount_ = 1;
    CGPoint cursorOrigin_{0, 0};
};

} // namespace zd
