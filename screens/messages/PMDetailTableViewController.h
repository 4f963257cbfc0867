// PMDetailTableViewController: one private message, opened from a row of
// the message list as "zd://PMs/<id>?title=...&folderid=...".
//
// It asks for the message once ("get_pm") and draws it as a single post row
// of the thread screen's kind, with the forum's markup, smilies, inline
// thumbnails that open the photo viewer, and, in the sent folder, a grey
// line naming the recipients. Reply opens the composer addressed to the
// sender with "Re: " and a quote, and sends it ("send_pm" with the
// message's id). A reply is never sent twice by the screen: after a lost
// connection the draft stays and an alert offers to send it again.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "core/addon/ZDFailedSendAlert.h"
#include "lattice/compose/LTMessageControllerDelegate.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIAlertView.h"

#include <cstdint>
#include <string>

namespace zd {

class PMDetailTableViewController : public LTTableViewController,
                                    public ZDAddonRequestsDelegate,
                                    public UIAlertViewDelegate,
                                    public LTMessageControllerDelegate {
public:
    enum Mode : int { LoadMessage = 0, SendReply = 1 };
    static constexpr long kRetryAlertTag = 3;

    // What the URL map calls (initWithPMID:query:): the screen asks for the
    // message at once.
    static Ref<PMDetailTableViewController> controllerWithPMID(const std::string& pmID, const Value& query);
    PMDetailTableViewController(std::string pmID, const Value& query);
    ~PMDetailTableViewController() override;

    const std::string& pmID() const { return pmID_; }
    int folderID() const { return folderID_; }
    const Value& pmData() const { return pmData_; }
    const Array& photoData() const { return photoData_; }
    std::uint32_t seed() const { return seed_; }
    const Ref<LTMessageController>& composer() const { return composer_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }

    void updateTableWithData();
    void replyPressed();
    void imageThumbnailClicked(const Notification& notification);

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    bool addonRequestFailed(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override;
    // UIAlertViewDelegate: the Retry of a reply the connection lost.
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;
    // LTMessageControllerDelegate
    void composeControllerDidSendFields(LTMessageController& controller,
                                        const std::vector<Ref<LTMessageField>>& fields) override;

protected:
    void showLoading(bool show) override;

private:
    void start();

    std::uint32_t seed_ = 0;
    Array photoData_;
    Value pmData_;
    std::string pmID_;
    int folderID_ = 0;
    Ref<LTMessageController> composer_;
    Ref<ZDAddonRequests> requests_;
    ZDFailedSendAlert failedSend_{kRetryAlertTag};
    ObservationToken thumbnailObserver_;
};

} // namespace zd
