// ConversationViewController: the Messages tab of XenForo and IP.Board
// forums, where messages are conversations that several members share.
//
// It lists the person's conversations a page at a time
// ("get_conversations"), opens one in the thread screen's conversation mode,
// leaves one by a swipe ("leave_conversation": XenForo asks whether to
// accept future messages, IP.Board leaves at once, other engines cannot)
// and starts new ones in the composer ("start_conversation": IP.Board asks
// whether several recipients share one conversation or get a copy each).
// Every reply that parses updates the tab badges, refused or not. A new
// conversation is never sent twice by the screen: after a lost connection
// the draft stays and an alert offers to send it again.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "core/addon/ZDFailedSendAlert.h"
#include "lattice/compose/LTMessageControllerDelegate.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "screens/thread/PageTabStripDelegate.h"
#include "screens/thread/ThreadNeighbours.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class PageTabStrip;
class ThreadSummaryTableItem;

class ConversationViewController : public LTTableViewController,
                                   public ZDAddonRequestsDelegate,
                                   public UIActionSheetDelegate,
                                   public UIAlertViewDelegate,
                                   public LTMessageControllerDelegate,
                                   public PageTabStripDelegate,
                                   public TappedThreadRowOwner {
public:
    enum Mode : int { LoadConversations = 0, LeaveConversation = 1, StartConversation = 2 };
    enum AlertTag : long { LeaveAlert = 0, StartAlert = 1, RetryAlert = 3 };
    static constexpr long kNoticeTag = 18295812;
    static constexpr int kDefaultPerFetch = 10;

    ConversationViewController();
    ~ConversationViewController() override;

    const Array& convData() const { return convData_; }
    std::int64_t totalConvs() const { return totalConvs_; }
    int currentPage() const { return currentPage_; }
    bool canStart() const { return canStart_; }
    const Ref<PageTabStrip>& pageTabStrip() const { return pageTabStrip_; }
    const Ref<LTMessageController>& composer() const { return composer_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }
    bool reloadOnAppear() const { return reloadOnAppear_; }
    void setReloadOnAppear(bool reload) { reloadOnAppear_ = reload; }
    bool isLoading() const { return requests_->isLoading(); }
    // The unread row last opened; the thread screen clears its mark.
    Ref<ThreadSummaryTableItem> tappedItem() const override { return tappedItem_.lock(); }
    void setTappedItem(const Ref<ThreadSummaryTableItem>& item) { tappedItem_ = item; }
    // The page size preference, at least 1.
    static int perFetch();
    long pageCount() const;

    void initialLoad();
    void updateTableWithData();
    void exitPressed();
    void refreshConversations();
    void reloadPressed();
    void loadPreviousPage();
    void loadNextPage();
    // From the table's swipe.
    void deleteConversation(std::int32_t conversationID);
    void multiButtonPressed();
    void newConversation();
    // The type is "invitation" or "copy" on IP.Board, none elsewhere.
    void sendMessage(const std::vector<Ref<LTMessageField>>& fields, std::optional<std::string> type);

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    bool addonRequestFailed(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override;
    // UIActionSheetDelegate
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;
    // UIAlertViewDelegate: the leave choice, the conversation type, Retry.
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;
    // LTMessageControllerDelegate
    void composeControllerDidSendFields(LTMessageController& controller,
                                        const std::vector<Ref<LTMessageField>>& fields) override;
    // PageTabStripDelegate
    void pageChanged(PageTabStrip& strip, long page) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    // Below the page strip: an empty page leaves the way back in view.
    CGRect rectForOverlayView() override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    void showLoading(bool show) override;

private:
    void loadPage();
    void readList(const Value& data);
    void leave(std::int32_t conversationID, std::optional<std::string> deleteType);
    void setBarButtonsEnabled(bool enabled);
    void layout();

    Ref<ZDAddonRequests> requests_;
    Array convData_;
    std::int64_t totalConvs_ = 0;
    int currentPage_ = 1;
    Ref<PageTabStrip> pageTabStrip_;
    bool reloadOnAppear_ = false;
    Ref<LTMessageController> composer_;
    bool canStart_ = false;
    std::int32_t conversationIDToDelete_ = 0;
    std::vector<Ref<LTMessageField>> savedFields_;
    Weak<ThreadSummaryTableItem> tappedItem_;
    Ref<UIActionSheet> sheet_;
    ZDFailedSendAlert failedSend_{RetryAlert};
    ObservationToken refreshObserver_, reloadObserver_;
};

} // namespace zd
