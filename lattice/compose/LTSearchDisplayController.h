// LTSearchDisplayController: the platform's search display, with the
// results shown and searched by a table screen of the toolkit.
//
// The results screen's data source performs each search; the results table
// reloads when its model reports, so the display never reloads it itself.
// With pausesBeforeSearching the search waits until the user has paused
// typing for 0.4 s. While a search runs the contents screen's right bar
// button is off and a decoration the bar's owner tagged 18942 fades out.
// Ending the search cancels a load still running, clears the results and
// lets the results screen go of the table.
#pragma once

#include "platform/ui/UISearchDisplayController.h"

namespace zd {

class LTTableViewController;
class Timer;

class LTSearchDisplayController : public UISearchDisplayController, public UISearchDisplayDelegate {
public:
    static constexpr double PauseSeconds = 0.4;
    static constexpr long DecorationTag = 18942;

    // Made through create, which makes it its own delegate.
    LTSearchDisplayController(const Ref<UISearchBar>& searchBar, const Ref<UIViewController>& contentsController);
    ~LTSearchDisplayController() override;
    static Ref<LTSearchDisplayController> create(const Ref<UISearchBar>& searchBar,
                                                 const Ref<UIViewController>& contentsController);

    const Ref<LTTableViewController>& searchResultsViewController() const { return resultsController_; }
    void setSearchResultsViewController(const Ref<LTTableViewController>& controller) { resultsController_ = controller; }
    bool pausesBeforeSearching() const { return pausesBeforeSearching_; }
    void setPausesBeforeSearching(bool pauses) { pausesBeforeSearching_ = pauses; }
    // The platform's setter, and the delegate is kept alive here.
    void setSearchResultsDelegate(const Ref<UITableViewDelegate>& delegate);

    void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) override;
    void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) override;
    void searchDisplayControllerWillEndSearch(UISearchDisplayController&) override;
    void searchDisplayControllerDidEndSearch(UISearchDisplayController&) override;
    void searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController&, UITableView&) override;
    void searchDisplayControllerDidShowSearchResultsTableView(UISearchDisplayController&, UITableView& table) override;
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&,
                                                                 const std::string& text) override;
    bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController&, long scope) override;

    bool hasPendingSearch() const;
    void resetResults();

private:
    void restartPauseTimer();
    void searchAfterPause();
    void search(const std::string& text);
    void fadeDecoration(double alpha);
    void enableRightButton(bool enabled);

    Ref<LTTableViewController> resultsController_;
    Ref<Timer> pauseTimer_;
    Ref<UITableViewDelegate> resultsDelegate2_;
    bool pausesBeforeSearching_ = false;
};

} // namespace zd
