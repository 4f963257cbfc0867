// LTSearchTextField: a one-line field that searches as the user types and
// lays its results in a table over the screen just below itself.
//
// The results come from a table data source whose model does the search:
// the field asks the data source to search: and redraws whenever the model
// reports. A search runs on the next pass of the run loop after an edit, so
// fast typing searches once; with searchesAutomatically off only Return
// searches, and clearing the field always searches with "". The platform
// field's delegate is always a small proxy (LTSearchTextFieldInternal) that
// lets the field see each edit first and passes the events on to the owner's
// delegate, which may also hear of a chosen row (LTSearchTextFieldDelegate).
// Subclasses (the token picker) override the steps marked as such.
#pragma once

#include "lattice/network/LTModel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

namespace zd {

class LTSearchTextField;
class LTSearchTextFieldInternal;
class LTTableView;
class LTTableViewDataSource;
class LTView;
class Timer;
class UIBarButtonItem;
class UIButton;
class UINavigationItem;

// What an owner's delegate may hear besides the text-field messages.
class LTSearchTextFieldDelegate : public UITextFieldDelegate {
public:
    virtual void textFieldDidSelectObject(LTSearchTextField&, const Ref<Object>& /*object*/) {}
};

class LTSearchTextField : public UITextField, public UITableViewDelegate, public LTModelDelegate {
public:
    explicit LTSearchTextField(CGRect frame = CGRectZero);
    ~LTSearchTextField() override;

    // The owner's delegate, held by the proxy (not owned).
    Weak<UITextFieldDelegate> delegate() const override;
    void setDelegate(Weak<UITextFieldDelegate> delegate) override;

    // Made on first use.
    const Ref<LTTableView>& tableView();
    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    bool searchesAutomatically() const { return searchesAutomatically_; }
    void setSearchesAutomatically(bool searches);
    bool showsDoneButton() const { return showsDoneButton_; }
    void setShowsDoneButton(bool shows) { showsDoneButton_ = shows; }
    bool showsDarkScreen() const { return showsDarkScreen_; }
    void setShowsDarkScreen(bool shows) { showsDarkScreen_ = shows; }
    const Ref<LTTableViewDataSource>& dataSource() const { return dataSource_; }
    // The results table follows the new source at once.
    void setDataSource(const Ref<LTTableViewDataSource>& dataSource);

    void setText(const std::string& text) override;
    bool hasText() const override;
    // The text without blanks and tabs at its ends; "" without text.
    std::string searchText() const;
    void search();

    // ---- Steps a subclass may override
    virtual void showSearchResults(bool show);
    virtual CGRect rectForSearchResults(bool withKeyboard);
    virtual Ref<UIView> superviewForSearchResults();
    // An edit is about to reach the text (deletion: it removes text).
    // Schedules the deferred search; false refuses the edit.
    virtual bool shouldUpdate(bool deletion);
    virtual void reloadTable();
    virtual bool hasSearchResults();
    virtual void doneAction();

    // ---- The model's and the results table's messages
    void modelDidStartLoad(LTModel& model) override;
    void modelDidFinishLoad(LTModel& model) override;
    void modelDidFailLoadWithError(LTModel& model, const Error& error) override;
    void modelDidChange(LTModel& model) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // Parts, for checks.
    const Ref<LTView>& shadowView() const { return shadowView_; }
    const Ref<UIButton>& screenView() const { return screenView_; }
    bool hasPendingSearch() const;

protected:
    // The owner's delegate when it hears of chosen rows.
    Ref<LTSearchTextFieldDelegate> searchDelegate() const;
    void delayedUpdate();
    void autoSearch();
    // The nearest scroll view among the field's ancestors.
    Ref<UIScrollView> scrollAncestor() const;

private:
    void didBeginEditing();
    void didEndEditing();
    void showDoneButton(bool show);
    void showDarkScreen(bool show);
    void stopObservingModel();

    Ref<LTSearchTextFieldInternal> internal_;
    Ref<LTTableView> tableView_;
    Ref<LTView> shadowView_;
    Ref<UIButton> screenView_;
    Ref<UINavigationItem> previousNavigationItem_;
    Ref<UIBarButtonItem> previousRightBarButtonItem_;
    Weak<Timer> searchTimer_;
    Ref<LTTableViewDataSource> dataSource_;
    CGFloat rowHeight_ = 0;
    bool searchesAutomatically_ = true;
    bool showsDoneButton_ = false;
    bool showsDarkScreen_ = false;
};

} // namespace zd
