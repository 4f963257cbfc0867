// ModerationViewController: the form on which a moderator deletes a thread
// or some of its posts, moves a thread or bans a member.
//
// It has no path of its own. The opener creates it (the class registry
// knows it as "ModerationViewController" with "init"), sets the mode, the
// thread's moderator permission bits and the subject, then pushes it:
//
//   auto screen = make<ModerationViewController>();
//   screen->setModerationMode(ModerationViewController::DeletePosts);
//   screen->setPermissions(threadPermissions);
//   screen->setData(Dictionary{{"postids", Array{"12", "15"}}});
//   navigationController()->pushViewController(screen, true);
//
// The form is built from the add-on's reply ("getforums", "get_spam_data",
// "get_ban_data") or at once where no reply is needed. Spam controls show
// only with the spam bit 0x80; the spam and ban switches grow and shrink
// the form. Done sends one command; its success closes the screen: one
// level after a move, back to the screen below the opener after a delete
// or a ban (to the root of a shorter stack). A refusal keeps the form.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"
#include "screens/search/SearchTableDelegate.h"

#include <memory>
#include <string>
#include <vector>

namespace zd {

class SearchDetailPath;
class SearchDetailTableTextItem;
struct SpamDataReply;
class UISwitch;

class ModerationViewController : public LTTableViewController,
                                 public UITextFieldDelegate,
                                 public UIAlertViewDelegate,
                                 public ZDAddonRequestsDelegate,
                                 public SearchTableForm {
public:
    enum ModerationMode { DeleteThread = 0, DeletePosts = 1, MoveThread = 2, BanUser = 3 };
    // The request modes.
    enum RequestMode {
        DeleteRequest = 0,
        MoveRequest = 1,
        ForumsRequest = 2,
        ThreadSpamDataRequest = 3,
        PostSpamDataRequest = 4,
        BanDataRequest = 5,
        BanRequest = 6,
    };
    // The moderator may handle spam.
    static constexpr int SpamPermission = 0x80;
    // The confirmation alerts' tags.
    static constexpr long ConfirmDeleteTag = 0;
    static constexpr long ConfirmBanTag = 1;

    ModerationViewController();
    ~ModerationViewController() override;

    int moderationMode() const { return moderationMode_; }
    void setModerationMode(int mode) { moderationMode_ = mode; }
    int permissions() const { return permissions_; }
    void setPermissions(int permissions) { permissions_ = permissions; }
    // Mode 0: "threadid"; 1: "postids" (a list); 2: "threadid",
    // "thread_title"; 3: "userid", "username".
    const Value& data() const { return data_; }
    void setData(Value data) { data_ = std::move(data); }

    // The add-on's period code for a ban-time label; any other text
    // (also "Never" and none) is "PERMANENT".
    static std::string banTimeCode(const std::string& label);
    // The 19 ban periods, "Never" first.
    static std::vector<std::string> banPeriods();

    void doDone();
    void doDeleteThread();
    void doMoveThread();
    void doBanUser();
    void toggleSwitched(UISwitch* control);

    // The form's parts, null until built (or where the form has none).
    const Ref<SearchDetailTableTextItem>& deleteModeRow() const { return deleteMode_; }
    const Ref<SearchDetailTableTextItem>& destinationForumRow() const { return destinationForum_; }
    const Ref<SearchDetailTableTextItem>& redirectModeRow() const { return redirectMode_; }
    const Ref<SearchDetailTableTextItem>& moveUserToRow() const { return moveUserTo_; }
    const Ref<SearchDetailTableTextItem>& banTimeRow() const { return banTime_; }
    const Ref<UITextField>& reasonField() const { return reason_; }
    const Ref<UITextField>& threadTitleField() const { return threadTitle_; }
    const Ref<UITextField>& banReasonField() const { return banReason_; }
    const Ref<UISwitch>& deleteAsSpamSwitch() const { return deleteAsSpam_; }
    const Ref<UISwitch>& deleteAllSwitch() const { return deleteAll_; }
    const Ref<UISwitch>& banUsersSwitch() const { return banUsers_; }

    // SearchTableForm:
    void resignTextFields() override;
    // UITextFieldDelegate:
    bool textFieldShouldReturn(UITextField& field) override;
    // UIAlertViewDelegate:
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;
    // ZDAddonRequestsDelegate:
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonShowLoading(bool show) override;
    // LTTableViewController:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void didSelectObjectAtIndexPath(const Ref<Object>& object, NSIndexPath indexPath) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    void showLoading(bool show) override;

private:
    bool maySpam() const { return (permissions_ & SpamPermission) != 0; }
    bool isSpam() const;
    bool banSwitchOn() const;
    void takeSpamData(SpamDataReply spam);
    void closeAfterDeleteOrBan();
    // The first ban group whose title the group row shows.
    std::optional<std::string> chosenGroupID() const;

    // The forms (ModerationForms.cpp).
    void populateDelete();
    void populateBan();
    void populateMove();
    void showDoneButton();
    Ref<SearchDetailTableTextItem> groupRow();
    Ref<SearchDetailTableTextItem> banTimeRowMade();
    Ref<UITextField> textField(const char* placeholder);
    void appendSections(std::vector<std::vector<Ref<Object>>> rows, std::vector<std::string> headers);
    void removeSectionsFrom(size_t first);

    int moderationMode_ = -1;
    int permissions_ = 0;
    Value data_;
    Value forumList_;
    std::vector<std::string> punitiveUsers_, punitiveUserIDs_;
    Dictionary banGroups_;
    bool punitive_ = false;
    bool allowSpamControls_ = false;

    Ref<SearchDetailTableTextItem> deleteMode_, destinationForum_, redirectMode_, moveUserTo_, banTime_;
    Ref<UITextField> reason_, threadTitle_, banReason_;
    Ref<UISwitch> deleteAsSpam_, deleteAll_, banUsers_;

    Ref<ZDAddonRequests> requests_;
    std::unique_ptr<SearchDetailPath> pickerPath_;
};

} // namespace zd
