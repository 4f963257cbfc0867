// PMTableViewController: a forum's private messages, the Messages tab on
// every engine but XenForo and IP.Board (which have conversations).
//
// The first load asks the add-on for the folders ("get_pm_folders"), shows
// them as tabs over the list and then one page of the chosen folder at a
// time ("get_pms"), with a page strip under the tabs when there is more than
// one page and a paging row under the messages. A row opens the message
// ("zd://PMs/<id>"); a swipe deletes one ("delete_pm") and fetches the page
// again; the Action button refreshes, writes a new message ("send_pm") or
// leaves the forum. A logged-out person, or one whose forum answers code 55
// (messages turned off), sees a notice instead of the list.
//
// A new message is never sent twice by the screen: after a lost connection
// the composer keeps the draft and an alert offers to send it again.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "core/addon/ZDFailedSendAlert.h"
#include "lattice/compose/LTMessageControllerDelegate.h"
#include "lattice/controls/LTTabBar.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "screens/thread/PageTabStripDelegate.h"

#include <cstdint>
#include <vector>

namespace zd {

class LTTabStrip;
class PageTabStrip;
class PMTabItem;

class PMTableViewController : public LTTableViewController,
                              public ZDAddonRequestsDelegate,
                              public LTTabDelegate,
                              public UIActionSheetDelegate,
                              public UIAlertViewDelegate,
                              public LTMessageControllerDelegate,
                              public PageTabStripDelegate {
public:
    enum Mode : int { LoadFolders = 1, LoadMessages = 2, SendMessage = 3, DeleteMessage = 4 };
    static constexpr long kNoticeTag = 125125;
    static constexpr long kRetryAlertTag = 3;
    static constexpr int kDefaultPerPage = 15;

    PMTableViewController();
    ~PMTableViewController() override;

    // ---- State
    const std::vector<Ref<PMTabItem>>& folders() const { return folders_; }
    const Array& pmData() const { return pmData_; }
    const Ref<LTTabStrip>& folderBar() const { return folderBar_; }
    const Ref<PageTabStrip>& pageTabStrip() const { return pageTabStrip_; }
    const Ref<LTMessageController>& composer() const { return composer_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }
    int folderID() const { return folderID_; }
    std::int64_t totalPMs() const { return totalPMs_; }
    int perPage() const { return perPage_; }
    int currentPage() const { return currentPage_; }
    bool isPMEnabled() const { return PMEnabled_; }
    bool reloadOnAppear() const { return reloadOnAppear_; }
    void setReloadOnAppear(bool reload) { reloadOnAppear_ = reload; }
    bool isLoading() const { return requests_->isLoading(); }
    long pageCount() const;

    // ---- Actions
    void initialLoad();
    void reloadPressed();
    void loadPreviousPage();
    void loadNextPage();
    // Login or logout: the next appearance loads anew.
    void refreshPMs();
    void exitPressed();
    void multiButtonPressed();
    void newMessage();
    // From the table's swipe: deletes the message (a negative id is ignored).
    void deletePM(std::int64_t pmID);
    void updateTableWithData();
    void updateRotate();

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    bool addonRequestFailed(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override;

    // LTTabDelegate: a folder tab.
    void tabBarTabSelected(LTTabBar& tabBar, long selectedIndex) override;
    // UIActionSheetDelegate
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;
    // UIAlertViewDelegate: the Retry of a message the connection lost.
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;
    // LTMessageControllerDelegate
    void composeControllerDidSendFields(LTMessageController& controller,
                                        const std::vector<Ref<LTMessageField>>& fields) override;
    // PageTabStripDelegate
    void pageChanged(PageTabStrip& strip, long page) override;

    // ---- Screen
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    CGRect rectForOverlayView() override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    void showLoading(bool show) override;

private:
    void loadMessages();
    void readFolders(const Value& data);
    void readMessages(const Value& data);
    void setBarButtonsEnabled(bool enabled);

    Ref<ZDAddonRequests> requests_;
    std::vector<Ref<PMTabItem>> folders_;
    Array pmData_;
    Ref<LTTabStrip> folderBar_;
    Ref<PageTabStrip> pageTabStrip_;
    Ref<LTMessageController> composer_;
    Ref<UIActionSheet> sheet_;
    ZDFailedSendAlert failedSend_{kRetryAlertTag};
    int folderID_ = 0;
    std::int64_t totalPMs_ = 0;
    int perPage_ = kDefaultPerPage;
    int currentPage_ = 1;
    bool PMEnabled_ = true;
    bool reloadOnAppear_ = false;
    bool hasLoaded_ = false;
    ObservationToken refreshObserver_, reloadObserver_;
};

} // namespace zd
