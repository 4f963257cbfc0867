// UISearchDisplayController: runs a search over a screen through a search
// bar and a table of results.
//
// When the user starts editing the bar, the search becomes active: the bar
// shows Cancel and the screen below it is dimmed. Each change of the text
// asks the delegate whether to reload the results table (yes by default);
// the results table covers the screen below the bar while there is text
// and goes when it is emptied. Cancel (or setActive(false)) ends the
// search: the text is cleared, the keyboard goes and the screen comes back.
// The results table is made on first need with the results data source and
// delegate; the delegate hears every step.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <string>

namespace zd {

class UISearchBar;
class UISearchDisplayController;
class UITableView;
class UITableViewDataSource;
class UITableViewDelegate;
class UIView;
class UIViewController;

// Every message is optional; the should-reload messages answer true.
class UISearchDisplayDelegate {
public:
    virtual ~UISearchDisplayDelegate() = default;
    virtual void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) {}
    virtual void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) {}
    virtual void searchDisplayControllerWillEndSearch(UISearchDisplayController&) {}
    virtual void searchDisplayControllerDidEndSearch(UISearchDisplayController&) {}
    virtual void searchDisplayControllerDidLoadSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual void searchDisplayControllerWillUnloadSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual void searchDisplayControllerWillShowSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual void searchDisplayControllerDidShowSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual void searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual void searchDisplayControllerDidHideSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&, const std::string&) {
        return true;
    }
    virtual bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController&, long /*scope*/) {
        return true;
    }
};

class UISearchDisplayController : public Object {
public:
    // Becomes the bar's delegate and the contents controller's search display.
    UISearchDisplayController(const Ref<UISearchBar>& searchBar, const Ref<UIViewController>& contentsController);
    ~UISearchDisplayController() override;

    const Ref<UISearchBar>& searchBar() const { return searchBar_; }
    Ref<UIViewController> searchContentsController() const { return contents_.lock(); }
    Weak<UISearchDisplayDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UISearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }
    Weak<UITableViewDataSource> searchResultsDataSource() const { return resultsDataSource_; }
    void setSearchResultsDataSource(Weak<UITableViewDataSource> dataSource);
    Weak<UITableViewDelegate> searchResultsDelegate() const { return resultsDelegate_; }
    void setSearchResultsDelegate(Weak<UITableViewDelegate> delegate);

    // Made on first use (the delegate hears it was loaded).
    const Ref<UITableView>& searchResultsTableView();
    bool isActive() const { return active_; }
    void setActive(bool active) { setActive(active, false); }
    void setActive(bool active, bool animated);

private:
    struct BarDelegate;
    void textChanged(const std::string& text);
    void scopeChanged(long scope);
    void showResults(bool show);
    Ref<UIView> container() const;
    CGRect coveredArea() const;

    Ref<UISearchBar> searchBar_;
    Weak<UIViewController> contents_;
    UIViewController* contentsPointer_;
    Weak<UISearchDisplayDelegate> delegate_;
    Weak<UITableViewDataSource> resultsDataSource_;
    Weak<UITableViewDelegate> resultsDelegate_;
    std::shared_ptr<BarDelegate> barDelegate_;
    Ref<UITableView> resultsTable_;
    Ref<UIView> dimming_;
    bool active_ = false;
    bool resultsShown_ = false;
};

} // namespace zd
