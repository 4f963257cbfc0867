/*
 * Lays tokens out in wrapped lines ahead of the typed text and lets the field grow with them.
 * layoutCells places the tokens and leaves behind the cursor origin and line count, which the text
 * rectangles, sizeThatFits and the scrolling read. Adding or removing a token changes the list
 * first and then goes through setText, which updates the height. A selected token and typed text
 * exclude each other: selecting empties the text, and typing replaces the token. Without a data
 * source the field keeps one line and does no token layout.
 */
#include "lattice/compose/LTPickerTextField.h"

#include "lattice/style/LTColorAdditions.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/tables/LTTableViewDataSource.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace zd {

// ---- Token

LTPickerViewCell::LTPickerViewCell(CGRect frame) : LTView(frame) {
    labelView_ = make<UILabel>();
    labelView_->setBackgroundColor(UIColor::clearColor());
    labelView_->setOpaque(false);
    labelView_->setTextColor(LTSheet().textColor());
    labelView_->setHighlightedTextColor(LTSheet().highlightedTextColor());
    labelView_->setLineBreakMode(UILineBreakMode::TailTruncation);
    addSubview(labelView_);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    // Touches go to the field, which selects the token under them.
    setUserInteractionEnabled(false);
    setStyle(LTSheet().styleWithSelector("pickerCell:", UIControlStateNormal));
}

std::string LTPickerViewCell::label() const { return labelView_->text(); }

void LTPickerViewCell::setLabel(const std::string& label) {
    labelView_->setText(label);
    setNeedsLayout();
}

const Ref<UIFont>& LTPickerViewCell::font() const { return labelView_->font(); }

void LTPickerViewCell::setFont(const Ref<UIFont>& font) { labelView_->setFont(font); }

void LTPickerViewCell::setSelected(bool selected) {
    selected_ = selected;
    labelView_->setHighlighted(selected);
    setStyle(LTSheet().styleWithSelector("pickerCell:", selected ? UIControlStateSelected : UIControlStateNormal));
    setNeedsDisplay();
}

void LTPickerViewCell::layoutSubviews() {
    CGRect b = bounds();
    // The insets, 8 at each side and 3 above and below, must match the 16 and 6 that sizeThatFits
    // adds, or the label is cut short.
    labelView_->setFrame(CGRectMake(8, 3, b.size.width - 16, b.size.height - 6));
}

CGSize LTPickerViewCell::sizeThatFits(CGSize) const {
    CGSize text = sizeWithFont(labelView_->text(), labelView_->font());
    // A label measuring 50 by 15 gives a token of 66 by 21; one wider than MaximumWidth allows is
    // truncated at its tail.
    return CGSizeMake(std::min(text.width + 16, MaximumWidth), text.height + 6);
}

std::string LTPickerViewCell::visibleText() const { return labelView_->text(); }

// ---- Field

LTPickerTextField::LTPickerTextField(CGRect frame) : LTSearchTextField(frame) {
    UITextField::setText("");
    setContentVerticalAlignment(UIControlContentVerticalAlignmentTop);
    setClearButtonMode(UITextFieldViewModeNever);
    setReturnKeyType(UIReturnKeyDone);
    // Return stays usable with no text typed, as when the field holds only tokens.
    setEnablesReturnKeyAutomatically(false);
    // Leaving the field drops the selection, since textRectForBounds hides the text as long as a
    // token is selected.
    addTarget(UIAction([this](Object*) { setSelectedCell(nullptr); }), UIControlEventEditingDidEnd);
}

// Null when the delegate is gone or is not a picker delegate, so callers test it each time.
Ref<LTPickerTextFieldDelegate> LTPickerTextField::pickerDelegate() const {
    return std::dynamic_pointer_cast<LTPickerTextFieldDelegate>(delegate().lock());
}

std::vector<Ref<Object>> LTPickerTextField::cells() const {
    std::vector<Ref<Object>> objects;
    for (const auto& cell : cellViews_) objects.push_back(cell->object());
    return objects;
}

std::string LTPickerTextField::labelForObject(const Ref<Object>& object) {
    if (dataSource()) {
        std::string label = dataSource()->tableViewLabelForObject(*tableView(), object);
        if (!label.empty()) return label;
    }
    // An object with no label of its own is described by its class.
    if (!object) return "(null)";
    const Object& value = *object;
    int status = 0;
    // The demangled name is allocated with malloc and must be freed here; if demangling fails, the
    // raw type name is used.
    char* name = abi::__cxa_demangle(typeid(value).name(), nullptr, nullptr, &status);
    std::string description = status == 0 && name ? name : typeid(value).name();
    std::free(name);
    return description;
}

void LTPickerTextField::addCellWithObject(const Ref<Object>& object) {
    auto cell = make<LTPickerViewCell>();
    cell->setObject(object);
    cell->setLabel(labelForObject(object));
    cell->setFont(font());
    // The token joins the list before setText, whose height update then counts it. The delegate
    // may thus hear of a resize before it hears of the token; the third token is reported as index
    // 2.
    cellViews_.push_back(cell);
    addSubview(cell);
    setText("");
    if (auto delegate = pickerDelegate()) delegate->textFieldDidAddCellAtIndex(*this, long(cellViews_.size()) - 1);
}

void LTPickerTextField::removeCellWithObject(const Ref<Object>& object) {
    // Tokens are matched by object identity, not by equal content.
    auto it = std::find_if(cellViews_.begin(), cellViews_.end(),
                           [&](const Ref<LTPickerViewCell>& cell) { return cell->object() == object; });
    if (it != cellViews_.end()) {
        long index = long(it - cellViews_.begin());
        // Erasing drops the list's reference, so this one keeps the token alive until it has left
        // the view. The delegate gets the index the token had before.
        Ref<LTPickerViewCell> cell = *it;
        if (selectedCell_.lock() == cell) selectedCell_.reset();
        cellViews_.erase(it);
        cell->removeFromSuperview();
        if (auto delegate = pickerDelegate()) delegate->textFieldDidRemoveCellAtIndex(*this, index);
    }
    // Setting the text again lays the remaining tokens out.
    setText(std::string(text()));
}

// Neither tells the delegate nor updates the height; a caller follows with setText, as
// restoreField does.
void LTPickerTextField::removeAllCells() {
    for (const auto& cell : cellViews_) cell->removeFromSuperview();
    cellViews_.clear();
    selectedCell_.reset();
}

// Null clears the selection and leaves the text alone.
void LTPickerTextField::setSelectedCell(const Ref<LTPickerViewCell>& cell) {
    if (auto previous = selectedCell_.lock()) previous->setSelected(false);
    selectedCell_ = cell;
    if (cell) {
        cell->setSelected(true);
        // A selected token stands where the typed text was.
        setText("");
    }
    setNeedsDisplay();
}

void LTPickerTextField::removeSelectedCell() {
    if (auto cell = selectedCell_.lock()) {
        selectedCell_.reset();
        removeCellWithObject(cell->object());
    }
    selectedCell_.reset();
    setText("");
}

void LTPickerTextField::selectLastCell() {
    if (!cellViews_.empty()) setSelectedCell(cellViews_.back());
}

// ---- Metrics and layout

CGFloat LTPickerTextField::lineHeight() const { return ltLineHeight(*font()); }

// A line height of 21 gives a margin of 12.
CGFloat LTPickerTextField::marginY() const { return std::floor(lineHeight() / 1.75); }

CGFloat LTPickerTextField::topOfLine(int line) const {
    if (line == 0) return 0;
    return marginY() + line * lineHeight() + (line - 1) * LineGap;
}

CGFloat LTPickerTextField::centerOfLine(int line) const {
    return topOfLine(line) + std::floor((lineHeight() + LineGap) / 2);
}

// Must agree with what layoutCells returns for the same number of lines: at a line height of 21,
// three lines give 87 + 2 * LineGap in both.
CGFloat LTPickerTextField::heightWithLines(int lines) const {
    CGFloat height = marginY();
    if (lines > 0) height += lines * lineHeight() + (lines - 1) * LineGap;
    return height + marginY();
}

// Places the tokens from left to right and returns the height they need, without changing the
// field's own frame.
CGFloat LTPickerTextField::layoutCells() {
    CGFloat L = lineHeight();
    // The left view's width counts on every line, so wrapped tokens line up beside the title and
    // not under it.
    CGFloat leftMargin = leftView() ? lt::width(*leftView()) + Margin + 4 : Margin;
    CGFloat rightMargin = rightView() ? Margin + RightViewSide : Margin;
    CGFloat width = lt::width(*this);
    cursorOrigin_ = CGPointMake(leftMargin, marginY());
    lineCount_ = 1;
    // A field with no width yet would wrap at each token, so it counts as one line.
    if (width != 0) {
        for (const auto& cell : cellViews_) {
            cell->sizeToFit();
            CGSize size = cell->frame().size;
            // In a width of 320 with a right margin of 10, a token 100 wide at x 220 reaches 330
            // and moves to the next line.
            if (cursorOrigin_.x + size.width + rightMargin >= width) {
                cursorOrigin_.x = leftMargin;
                cursorOrigin_.y += L + LineGap;
                ++lineCount_;
            }
            cell->setFrame(CGRectMake(cursorOrigin_.x, cursorOrigin_.y - TokenRaise, size.width, size.height));
            cursorOrigin_.x += size.width + TokenGap;
        }
        // Typing needs some room after the last token; if too little is left, the text starts on a
        // line of its own.
        if (width - (cursorOrigin_.x + rightMargin) < MinimumTypingRoom) {
            cursorOrigin_.x = leftMargin;
            cursorOrigin_.y += L + LineGap;
            ++lineCount_;
        }
    }
    return cursorOrigin_.y + L + marginY();
}

void LTPickerTextField::updateHeight() {
    CGFloat oldHeight = lt::height(*this);
    CGFloat newHeight = layoutCells();
    // A height of 0 means the field has not been sized yet, and its first size is left to its
    // owner. An unchanged height stops here, so the delegate hears only of real changes.
    if (oldHeight != 0 && newHeight != oldHeight) {
        lt::setHeight(*this, newHeight);
        setNeedsDisplay();
        // The delegate can move the views around the field before the scroll reads its position.
        if (auto delegate = pickerDelegate()) delegate->textFieldDidResize(*this);
        scrollToVisibleLine(true);
    }
}

void LTPickerTextField::setText(const std::string& text) {
    if (dataSource()) updateHeight();
    LTSearchTextField::setText(text);
}

void LTPickerTextField::layoutSubviews() {
    if (dataSource()) {
        // Only the tokens are placed here; the field's height changes in updateHeight. The cursor
        // origin must be set before the base layout, because textRectForBounds uses it.
        layoutCells();
    } else {
        cursorOrigin_ = CGPointMake(Margin, marginY());
        if (leftView()) cursorOrigin_.x += lt::width(*leftView()) + 4;
    }
    UITextField::layoutSubviews();
}

CGSize LTPickerTextField::sizeThatFits(CGSize size) const {
    // Pending layout runs first to bring the line count up to date. Lines are counted for the
    // field's present width, not for the width passed in, so set the width beforehand.
    const_cast<LTPickerTextField*>(this)->layoutIfNeeded();
    return CGSizeMake(size.width, heightWithLines(lineCount_));
}

CGRect LTPickerTextField::textRectForBounds(CGRect bounds) const {
    // A selected token stands in for the text: nothing of it shows.
    if (dataSource() && selectedCell_.lock()) return CGRectMake(-10, 0, 0, 0);
    CGRect rect = bounds;
    rect.origin.x += cursorOrigin_.x;
    rect.origin.y += cursorOrigin_.y;
    // With the cursor at x 120 in bounds 320 wide, 200 less Margin is left, and less RightViewSide
    // too when there is a right view.
    rect.size.width -= cursorOrigin_.x + Margin;
    if (rightView()) rect.size.width -= RightViewSide;
    rect.size.width = std::max<CGFloat>(0, rect.size.width);
    return rect;
}

CGRect LTPickerTextField::placeholderRectForBounds(CGRect bounds) const {
    // Tokens take the place of the placeholder, as typed text would.
    if (!cellViews_.empty()) return CGRectMake(-10, 0, 0, 0);
    return textRectForBounds(bounds);
}

CGRect LTPickerTextField::leftViewRectForBounds(CGRect bounds) const {
    if (!leftView()) return CGRectZero;
    CGSize size = leftView()->frame().size;
    // Tied to the top margin, the title stays beside the first line as the field grows.
    return CGRectMake(bounds.origin.x + Margin, marginY(), size.width, size.height);
}

CGRect LTPickerTextField::rightViewRectForBounds(CGRect bounds) const {
    // Tied to the bottom corner, the button moves down with the last line.
    return CGRectMake(CGRectGetMaxX(bounds) - RightViewSide, CGRectGetMaxY(bounds) - RightViewSide, RightViewSide,
                      RightViewSide);
}

// ---- Editing

bool LTPickerTextField::shouldUpdate(bool deletion) {
    Ref<LTPickerViewCell> selected = selectedCell_.lock();
    bool nothingTyped = text().empty();
    if (deletion && nothingTyped && !selected && !cellViews_.empty()) {
        selectLastCell();
        return false;
    }
    if (deletion && selected) {
        removeSelectedCell();
        LTSearchTextField::shouldUpdate(deletion);
        // The backspace was spent on the token, so the text must not see it.
        return false;
    }
    if (!deletion && nothingTyped && selected) {
        removeSelectedCell();
        LTSearchTextField::shouldUpdate(deletion);
        // The typed character takes the token's place, so it goes through.
        return true;
    }
    return LTSearchTextField::shouldUpdate(deletion);
}

void LTPickerTextField::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    LTSearchTextField::touchesEnded(touches, event);
    if (!dataSource() || touches.empty()) return;
    CGPoint point = touches.front()->locationInView(this);
    // Tokens take no touches themselves, so the field looks for the one under the finger; a tap
    // beside them all clears the selection.
    for (const auto& cell : cellViews_) {
        if (CGRectContainsPoint(cell->frame(), point)) {
            setSelectedCell(cell);
            becomeFirstResponder();
            return;
        }
    }
    if (selectedCell_.lock()) {
        setSelectedCell(nullptr);
        setText("");
    }
}

// ---- Results

void LTPickerTextField::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    if (!dataSource()) return;
    // Adding the token also empties the text that was typed to find it.
    addCellWithObject(dataSource()->tableViewObjectForRowAtIndexPath(tableView, indexPath));
}

void LTPickerTextField::showSearchResults(bool show) {
    LTSearchTextField::showSearchResults(show);
    // Open results put the line being typed at the top of the scroll view; closing them brings
    // back the field's first line.
    if (show) scrollToEditingLine(true);
    else scrollToVisibleLine(true);
}

CGRect LTPickerTextField::rectForSearchResults(bool withKeyboard) {
    Ref<UIView> superview = superviewForSearchResults();
    CGFloat keyboard = withKeyboard ? LTKeyboardHeight() : 0;
    CGFloat screenHeight = LTScreenBounds().size.height;
    CGFloat superviewY = superview ? lt::screenY(*superview) : 0;
    CGFloat width = superview ? superview->frame().size.width : lt::width(*this);
    // The list overlaps the field's bottom edge by 1, which the height adds back. One line of the
    // field is counted, as earlier lines are scrolled away: a screen of 480, a superview at 64, a
    // line of 45 and a keyboard of 216 leave 156.
    return CGRectMake(0, lt::bottom(*this) - 1, width,
                      screenHeight - (superviewY + heightWithLines(1) + keyboard) + 1);
}

void LTPickerTextField::scrollToVisibleLine(bool animated) {
    // A height change made while the field is not being edited, as during a restore, must not move
    // the page.
    if (!isEditing()) return;
    if (auto scroll = scrollAncestor()) scroll->setContentOffset(CGPointMake(0, lt::top(*this)), animated);
}

void LTPickerTextField::scrollToEditingLine(bool animated) {
    if (auto scroll = scrollAncestor())
        scroll->setContentOffset(CGPointMake(0, lt::top(*this) + topOfLine(lineCount_ - 1)), animated);
}

} // namespace zd
