// CategoryTableViewController: one page of the central forum directory.
//
// The directory's four tabs are screens of this class: the newest forums
// ("zd://categoryTableView/new"), the most opened ("popular"), a search by
// text ("search") and the category tree ("0", or a category's id). Each
// asks the central service for a page of forums ("get_forums", or
// "search_forums" in the search tab), lists the sub-categories first in a
// category, and offers "Load More Forums" while forums remain. A reload
// asks for everything shown so far in one answer. Tapping a forum stores it
// in the forum store and opens its tab bar; leaving that forum comes back
// here.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/ui/UISearchBar.h"

#include <string>

namespace zd {

class UISegmentedControl;

class CategoryTableViewController : public LTTableViewController,
                                    public UISearchBarDelegate,
                                    public ZDAddonRequestsDelegate {
public:
    enum class Mode { New = 0, Popular = 1, Category = 2, Search = 3 };
    // What a request was sent for.
    enum RequestMode { LoadRequest = 0, MoreRequest = 1 };
    static constexpr CGFloat SearchBarHeight = 40;

    // The path's argument ("new", "popular", "search" or a category id) and
    // its query (a category's "title").
    CategoryTableViewController(const std::string& argument, const Value& query);
    ~CategoryTableViewController() override;

    Mode catMode() const { return catMode_; }
    std::int64_t categoryID() const { return categoryID_; }
    int currentPage() const { return currentPage_; }
    const std::string& sortMode() const { return sortMode_; }
    const Array& catData() const { return catData_; }
    const Array& forumData() const { return forumData_; }
    std::int64_t totalForums() const { return totalForums_; }
    const Ref<UISearchBar>& searchBar() const { return searchBar_; }
    // The request on its way, if any.
    Ref<ZDFormDataRequest> request() const;

    // Asks again for every forum shown so far.
    void reloadPressed();
    void loadMoreForums();
    void sortChanged(UISegmentedControl* control);
    // Leaves the directory.
    void exitPressed();
    // A forum opened from here is left: log out of it and come back. The
    // forum reaches it by name ("backPressed:") through its exit address.
    void backPressed(Ref<Object> sender = nullptr);

    // UIViewController.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool persistView(Dictionary& state) override;
    // The delegate opens what a row names.
    void didSelectObjectAtIndexPath(const Ref<Object>&, NSIndexPath) override {}

    // UISearchBarDelegate.
    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarTextDidEndEditing(UISearchBar& searchBar) override;
    void searchBarSearchButtonClicked(UISearchBar& searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;

    // ZDAddonRequestsDelegate.
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override { showLoading(show); }

    // The rows, rebuilt from what has been loaded.
    void updateTableWithData();

    // Shared with the tab controller: portrait only when the preference
    // locks it.
    static bool allowsOrientation(UIInterfaceOrientation orientation);

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    void showLoading(bool show) override;

private:
    void send(RequestMode mode, int page, int perPage, bool fromSearchBar);
    void addSortHeader();
    std::string parentURL() const;
    std::string pagingCaption() const;

    Mode catMode_ = Mode::Category;
    std::int64_t categoryID_ = 0;
    Array catData_;
    Array forumData_;
    std::int64_t totalForums_ = 0;
    Ref<UISearchBar> searchBar_;
    std::string sortMode_ = "popular";
    int currentPage_ = 1;
    // One request at a time: a new one cancels the one in flight.
    Ref<ZDAddonRequests> requests_;
    bool hasSortHeader_ = false;
};

} // namespace zd
