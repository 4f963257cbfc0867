// ProfilePhotosAlbumsViewController: the "Photos" segment of the profile
// screen on forums with albums. It lists the member's albums page by page
// ("get_albums"; a page strip over the list once there is more than one
// page) and opens an album's photos on a tap. On the own profile, when
// the forum allows it, the Action button offers "New Album", which asks
// for a name and sends "create_album" (never sent twice by itself).
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "lattice/views/TextAlertView.h"
#include "platform/ui/UIActionSheet.h"
#include "screens/thread/PageTabStrip.h"

#include <optional>
#include <string>

namespace zd {

class ProfileViewController;

class ProfilePhotosAlbumsTableDataSource : public LTListDataSource {
public:
    using LTListDataSource::LTListDataSource;
    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
    std::string titleForEmpty() override;
    std::string subtitleForEmpty() override;
};

// A tap on an album opens it.
class ProfilePhotosAlbumsTableDelegate : public LTTableViewVarHeightDelegate {
public:
    using LTTableViewVarHeightDelegate::LTTableViewVarHeightDelegate;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
};

class ProfilePhotosAlbumsViewController : public LTTableViewController,
                                          public ZDAddonRequestsDelegate,
                                          public UIActionSheetDelegate,
                                          public TextAlertViewDelegate,
                                          public PageTabStripDelegate {
public:
    enum Mode : int { LoadAlbums = 1, CreateAlbum = 2 };
    static constexpr int DefaultPerPage = 10;

    ProfilePhotosAlbumsViewController();
    ~ProfilePhotosAlbumsViewController() override;

    const std::optional<std::string>& userID() const { return userID_; }
    void setUserID(std::optional<std::string> userID) { userID_ = std::move(userID); }
    Ref<ProfileViewController> profileViewController() const { return profileViewController_.lock(); }
    void setProfileViewController(const Ref<ProfileViewController>& screen) { profileViewController_ = screen; }

    int perPage() const { return perPage_; }
    int currentPage() const { return currentPage_; }
    const Value& albumData() const { return albumData_; }
    int totalAlbums() const { return totalAlbums_; }
    bool canAdd() const { return canAdd_; }
    const Ref<PageTabStrip>& headerBar();
    const Ref<ZDAddonRequests>& requests() const { return requests_; }
    const Ref<UIActionSheet>& actionSheet() const { return sheet_; }

    void initialLoad();
    void reloadPressed();
    void updateButtons();
    void updateTableWithData();
    void multiButtonPressed();
    void doNewAlbum();
    // Opens the album's photos on the profile screen's stack.
    void doShowAlbum(int albumID);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    // Below the page strip: a page with no albums (past the last a forum's
    // total claims) leaves the way back in view.
    CGRect rectForOverlayView() override;

    // PageTabStripDelegate
    void pageChanged(PageTabStrip& strip, long page) override;
    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonShowLoading(bool show) override;
    // UIActionSheetDelegate
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;
    // TextAlertViewDelegate
    void alertViewClickedButtonAtIndex(TextAlertView& alert, long buttonIndex) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;

private:
    void sendLoad();
    const Ref<UIBarButtonItem>& rightButton() const;

    std::optional<std::string> userID_;
    Weak<ProfileViewController> profileViewController_;
    Ref<PageTabStrip> headerBar_;
    int perPage_ = DefaultPerPage;
    int currentPage_ = 1;
    Value albumData_ = Array();
    int totalAlbums_ = 0;
    bool canAdd_ = false;
    Ref<UIActionSheet> sheet_;
    Ref<ZDAddonRequests> requests_;
};

} // namespace zd
