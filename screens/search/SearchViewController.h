// SearchViewController: the Search tab at "zd://search", a grouped form of
// keywords, a member's name and the search options the forum's software
// understands.
//
// The form sends nothing itself: Search (the bar button or either field's
// Search key) reads the fields and the picker rows' texts into a query and
// opens "zd://forumTableView/searchresults" with it, where the forum screen
// sends "search" with those fields. Which option rows exist, and which
// choices they offer, follow the forum's engine and add-on version. Clear
// empties the fields and sets every option row to the same first choice
// on every engine.
#pragma once

#include "lattice/tables/LTTableViewController.h"
#include "platform/ui/UITextField.h"
#include "screens/search/SearchTableDelegate.h"

#include <memory>

namespace zd {

class SearchDetailPath;
class SearchDetailTableTextItem;

class SearchViewController : public LTTableViewController, public UITextFieldDelegate, public SearchTableForm {
public:
    // initWithNavigatorURL:query: (both ignored).
    SearchViewController();
    ~SearchViewController() override;

    void doSearch();
    void doClear();
    // The query doSearch opens the results with; nullopt (after the alert)
    // when neither keywords nor a member name are given.
    std::optional<Dictionary> searchQuery();

    const Ref<UITextField>& keywordField() const { return keyword_; }
    const Ref<UITextField>& usernameField() const { return username_; }
    // Null where the forum has no such row.
    const Ref<SearchDetailTableTextItem>& titleOnlyRow() const { return titleOnly_; }
    const Ref<SearchDetailTableTextItem>& starterOnlyRow() const { return starterOnly_; }
    const Ref<SearchDetailTableTextItem>& postsDateRow() const { return postsDate_; }
    const Ref<SearchDetailTableTextItem>& beforeAfterRow() const { return beforeAfter_; }
    const Ref<SearchDetailTableTextItem>& showPostsRow() const { return showPosts_; }
    const Ref<SearchDetailTableTextItem>& sortResultsByRow() const { return sortResultsBy_; }
    const Ref<SearchDetailTableTextItem>& sortOrderRow() const { return sortOrder_; }

    // SearchTableForm:
    void resignTextFields() override;
    // UITextFieldDelegate:
    bool textFieldShouldReturn(UITextField& field) override;
    // LTTableViewController:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void didSelectObjectAtIndexPath(const Ref<Object>& object, NSIndexPath indexPath) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    void showLoading(bool show) override;
    // The free edition searches nothing.
    virtual bool searchesNothing() const;

private:
    void buildForm();

    Ref<UITextField> keyword_, username_;
    Ref<SearchDetailTableTextItem> titleOnly_, starterOnly_, postsDate_, beforeAfter_, showPosts_, sortResultsBy_,
        sortOrder_;
    std::unique_ptr<SearchDetailPath> pickerPath_;
};

} // namespace zd
