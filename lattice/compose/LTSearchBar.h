// LTSearchBar: a style-drawn search bar around the live-search field.
//
// A rounded box (textFieldStyle) behind the field, a magnifier at the
// field's left, an optional Cancel button that ends editing, and, when the
// bar sits in a table with a section index, the index slides away while
// the user types. Most properties pass straight through to the field.
#pragma once

#include "lattice/compose/LTSearchTextField.h"
#include "lattice/views/LTView.h"

namespace zd {

class LTButton;
class LTStyle;
class UIColor;
class UIFont;

// The field and box are made in the constructor and have no setters, so the forwarding methods use
// them without a null test. The Cancel button, by contrast, exists only while it is shown.
class LTSearchBar : public LTView {
public:
    explicit LTSearchBar(CGRect frame = CGRectZero);

    const Ref<LTSearchTextField>& searchField() const { return searchField_; }
    const Ref<LTView>& boxView() const { return boxView_; }
    const Ref<LTButton>& cancelButton() const { return cancelButton_; }

    // Passed to the field.
    const std::string& text() const { return searchField_->text(); }
    // Setting text can start a search: the field searches at once when it searches automatically
    // or when the new text is empty.
    void setText(const std::string& text) { searchField_->setText(text); }
    const std::string& placeholder() const { return searchField_->placeholder(); }
    void setPlaceholder(const std::string& placeholder) { searchField_->setPlaceholder(placeholder); }
    // Not const, because the field builds its results table on the first request.
    const Ref<LTTableView>& tableView() { return searchField_->tableView(); }
    const Ref<UIColor>& textColor() const { return searchField_->textColor(); }
    void setTextColor(const Ref<UIColor>& color) { searchField_->setTextColor(color); }
    const Ref<UIFont>& font() const { return searchField_->font(); }
    void setFont(const Ref<UIFont>& font) { searchField_->setFont(font); }
    UIReturnKeyType returnKeyType() const { return searchField_->returnKeyType(); }
    // A later setSearchesAutomatically replaces this key, so set the mode first and a special key
    // after it.
    void setReturnKeyType(UIReturnKeyType type) { searchField_->setReturnKeyType(type); }
    CGFloat rowHeight() const { return searchField_->rowHeight(); }
    // Zero leaves the height of a row to the cell class that the data source names for its object.
    void setRowHeight(CGFloat height) { searchField_->setRowHeight(height); }
    bool isEditing() const { return searchField_->isEditing(); }
    bool searchesAutomatically() const { return searchField_->searchesAutomatically(); }
    // Also switches the return key: Done when searching automatically, Search otherwise.
    void setSearchesAutomatically(bool searches) { searchField_->setSearchesAutomatically(searches); }
    bool showsDoneButton() const { return searchField_->showsDoneButton(); }
    void setShowsDoneButton(bool shows) { searchField_->setShowsDoneButton(shows); }
    bool showsDarkScreen() const { return searchField_->showsDarkScreen(); }
    void setShowsDarkScreen(bool shows) { searchField_->setShowsDarkScreen(shows); }
    const Ref<LTTableViewDataSource>& dataSource() const { return searchField_->dataSource(); }
    // With null the field acts as a plain text field: editing then shows no results, Done button
    // or dark screen.
    void setDataSource(const Ref<LTTableViewDataSource>& dataSource) { searchField_->setDataSource(dataSource); }
    // This is the owner's delegate. The platform field itself talks to an internal one, which
    // passes messages on.
    Weak<UITextFieldDelegate> delegate() const { return searchField_->delegate(); }
    void setDelegate(Weak<UITextFieldDelegate> delegate) { searchField_->setDelegate(std::move(delegate)); }

    const Ref<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(const Ref<UIColor>& color) { tintColor_ = color; }
    const Ref<LTStyle>& textFieldStyle() const { return textFieldStyle_; }
    // Hands the style to the box as well as keeping it, so the box is redrawn from the same object
    // that textFieldStyle() answers.
    void setTextFieldStyle(const Ref<LTStyle>& style);
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows);
    bool showsSearchIcon() const { return showsSearchIcon_; }
    // Adds or removes the field's left view. Without the icon, layout moves the field 4 points to
    // the right so that the text does not touch the box's edge.
    void setShowsSearchIcon(bool shows);

    // Keyboard focus belongs to the field; the bar passes the request on and returns the field's
    // answer.
    bool becomeFirstResponder() override { return searchField_->becomeFirstResponder(); }
    bool resignFirstResponder() override { return searchField_->resignFirstResponder(); }
    // Searches for the current text at once, even when automatic searching is off.
    void search() { searchField_->search(); }
    void showSearchResults(bool show) { searchField_->showSearchResults(show); }

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;

private:
    void textFieldDidBeginEditing();
    void textFieldDidEndEditing();
    // The section index of the table the bar sits in, if any.
    Ref<UIView> indexView() const;
    // Zero when there is no index, so layout can subtract it without a test.
    CGFloat indexViewWidth() const;
    void showIndexView(bool show);
    void scrollToTop();

    Ref<LTSearchTextField> searchField_;
    Ref<LTView> boxView_;
    // Null while the button is hidden.
    Ref<LTButton> cancelButton_;
    Ref<UIColor> tintColor_;
    Ref<LTStyle> textFieldStyle_;
    bool showsCancelButton_ = false;
    // Starts false although the icon is shown by default; the constructor turns it on through the
    // setter, which would skip an unchanged value.
    bool showsSearchIcon_ = false;
};

} // namespace zd
