// OnlineTableViewController: "Who's Online", the Online tab ("zd://online").
// One "online" request gives the members on the forum and the number of
// guests: a summary line, then the members grouped by the initial of their
// name ("#" for anything but A to Z) with an index of all 27 groups. A tap
// opens the member's profile, or the own profile for the own entry.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/tables/LTTableViewDragRefreshDelegate.h"

#include <cstdint>

namespace zd {

class OnlineTableDataSource : public LTSectionedDataSource {
public:
    using LTSectionedDataSource::LTSectionedDataSource;
    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
    // "#" and "A" to "Z", whichever groups there are.
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView& tableView) override;
};

// A pull far enough loads the list again.
class OnlineTableDelegate : public LTTableViewDragRefreshDelegate {
public:
    using LTTableViewDragRefreshDelegate::LTTableViewDragRefreshDelegate;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
};

class OnlineTableViewController : public LTTableViewController, public ZDAddonRequestsDelegate {
public:
    OnlineTableViewController();
    ~OnlineTableViewController() override;

    // The group an entry's name falls in: its first letter in upper case
    // from A to Z, else "#".
    static std::string groupOf(std::string_view username);
    // The profile a member's row opens.
    static std::string profilePathFor(const Value& member);

    std::int64_t numGuests() const { return numGuests_; }
    const Value& users() const { return users_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }

    void reloadPressed();
    // Takes a reply's data ("users", "num_guests") and builds the rows.
    void readReply(const Value& data);
    void updateTableWithData();

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonShowLoading(bool show) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;

private:
    std::int64_t numGuests_ = 0;
    Value users_ = Array();
    Ref<ZDAddonRequests> requests_;
};

} // namespace zd
