/*
 * Carries out a moderator's delete, move or ban, from the first request to leaving the screen.
 * loadView either builds the form at once or asks the add-on for data, in which case
 * addonReplySucceeded stores the reply and calls the matching populate method. Done and the Return
 * key meet in doDone, which asks first when a ban is involved and then sends the command; its
 * success pops the screen. The rows, fields and switches are members shared by form builders and
 * senders, and the senders check them for null because not every form has them.
 */
#include "screens/moderation/ModerationViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISwitch.h"
#include "screens/moderation/SpamDataReply.h"
#include "screens/search/SearchDetailPath.h"
#include "screens/search/SearchDetailTableTextItem.h"

#include <algorithm>
#include <utility>

namespace zd {

namespace {

std::string tr(std::string_view text) { return localizedString(text); }

// The separator goes in only once there is text before it: "4" and "7" give "4,7", and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

std::vector<std::string> texts(const Value& list) {
    std::vector<std::string> result;
    for (const Value& entry : reply::elements(list)) result.push_back(entry.stringValue());
    return result;
}

// Label and code of each ban period, in the picker's order.
constexpr std::pair<const char*, const char*> kBanPeriods[] = {
    {"Never", "PERMANENT"}, {"1 Day", "D_1"},     {"2 Days", "D_2"},     {"3 Days", "D_3"},
    {"4 Days", "D_4"},      {"5 Days", "D_5"},    {"6 Days", "D_6"},     {"7 Days", "D_7"},
    {"10 Days", "D_10"},    {"2 Weeks", "D_14"},  {"3 Weeks", "D_21"},   {"1 Month", "M_1"},
    {"2 Months", "M_2"},    {"3 Months", "M_3"},  {"4 Months", "M_4"},   {"5 Months", "M_5"},
    {"6 Months", "M_6"},    {"1 Year", "Y_1"},    {"2 Years", "Y_2"},
};

} // namespace

ModerationViewController::ModerationViewController()
    : LTTableViewController(UITableViewStyleGrouped), requests_(make<ZDAddonRequests>(*this)) {
    setVariableHeightRows(true);
    setAutoresizesForKeyboard(true);
}

// Defined here, where SearchDetailPath.h is included, because the unique_ptr in pickerPath_ needs
// the complete type to destroy it.
ModerationViewController::~ModerationViewController() = default;

// This delegate opens the pickers of the picker rows, which is why didSelectObjectAtIndexPath
// passes over those rows.
Ref<LTTableViewDelegate> ModerationViewController::createDelegate() {
    return make<SearchTableDelegate>(self<LTTableViewController>());
}

void ModerationViewController::showLoading(bool show) {
    if (show)
        setLoadingView(make<LTActivityLabel>(rectForOverlayView(), LTActivityLabelStyleBlackBezel, tr("Loading...")));
    else
        setLoadingView(nullptr);
}

void ModerationViewController::addonShowLoading(bool show) { showLoading(show); }

// Compares with the translated labels, so the text must come from banPeriods() in the same
// language: "2 Weeks" gives D_14. A label that matches none, the empty one included, counts as
// PERMANENT.
std::string ModerationViewController::banTimeCode(const std::string& label) {
    for (const auto& [text, code] : kBanPeriods)
        if (label == tr(text)) return code;
    return "PERMANENT";
}

// Reads the same table as banTimeCode, so a period added there can be both picked and sent.
std::vector<std::string> ModerationViewController::banPeriods() {
    std::vector<std::string> labels;
    for (const auto& [text, code] : kBanPeriods) labels.push_back(tr(text));
    return labels;
}

// ---- Start

void ModerationViewController::loadView() {
    LTTableViewController::loadView();
    static const char* const titles[] = {"Delete Thread", "Delete Posts", "Move Thread", "Ban User"};
    // The mode is the index into titles, so the enum has to keep this order. The range check stops
    // other values from reading outside the array.
    if (moderationMode_ >= DeleteThread && moderationMode_ <= BanUser) setTitle(tr(titles[moderationMode_]));
    // Made once and then kept, even if loadView runs again.
    if (!pickerPath_) pickerPath_ = std::make_unique<SearchDetailPath>();

    const DataManager& manager = *DataManager::sharedDataManager();
    switch (moderationMode_) {
    case DeleteThread:
    case DeletePosts:
        // Without spam rights the form needs nothing from the forum and is built at once.
        // Otherwise it waits for the spam data, which decides whether the spam switch is offered.
        if (!maySpam()) {
            populateDelete();
        } else if (moderationMode_ == DeleteThread) {
            requests_->send(ThreadSpamDataRequest, "get_spam_data", {{"threadid", data_["threadid"].stringValue()}},
                            {.showLoading = true});
        } else {
            // All post IDs travel in one field, separated by commas.
            requests_->send(PostSpamDataRequest, "get_spam_data", {{"postids", joined(texts(data_["postids"]), ",")}},
                            {.showLoading = true});
        }
        break;
    case MoveThread:
        // The form needs the forum titles for its destination row, so it is built only when this
        // reply arrives.
        requests_->send(ForumsRequest, "moderation", {{"do", "getforums"}, {"threadid", data_["threadid"].stringValue()}},
                        {.showLoading = true});
        break;
    case BanUser:
        // These two engines offer a usergroup for the banned user, and its choices have to be
        // fetched. The engines below have no such row and get their form right away.
        if (manager.isVB() || manager.isMYBB())
            requests_->send(BanDataRequest, "get_ban_data", {}, {.showLoading = true});
        else if (manager.isPHPBB() || manager.isXEN() || manager.isIPB())
            populateBan();
        break;
    default: break;
    }
}

void ModerationViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    // Returning from a picker passes through here as well, and the reload redraws the rows with
    // what they hold now.
    tableView()->reloadData();
}

void ModerationViewController::didSelectObjectAtIndexPath(const Ref<Object>& object, NSIndexPath indexPath) {
    // The table delegate opened a picker row's picker with its query; the
    // bare address opened again would stack an empty picker on it.
    if (dynamic_cast<SearchDetailTableTextItem*>(object.get())) return;
    LTTableViewController::didSelectObjectAtIndexPath(object, indexPath);
}

void ModerationViewController::resignTextFields() {
    // Each form makes only some of these fields, so any of them may be null.
    for (const Ref<UITextField>& field : {reason_, threadTitle_, banReason_})
        if (field) field->resignFirstResponder();
}

// The Return key acts as Done. False tells the field to skip its own handling of the key.
bool ModerationViewController::textFieldShouldReturn(UITextField&) {
    doDone();
    return false;
}

// ---- Replies

void ModerationViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    const Value& data = reply.data();
    switch (request.mode()) {
    case DeleteRequest:
    case BanRequest: closeAfterDeleteOrBan(); break;
    case MoveRequest:
        // One step back is enough here, as the thread still exists after a move; deletes and bans
        // leave the opener too.
        if (Ref<UINavigationController> navigation = navigationController()) navigation->popViewControllerAnimated(true);
        break;
    case ForumsRequest: {
        Array forums = reply::rows(data["forums"]);
        // An empty list leaves forumList_ as it was and builds no form.
        if (forums.empty()) break;
        forumList_ = std::move(forums);
        populateMove();
        break;
    }
    case ThreadSpamDataRequest:
    case PostSpamDataRequest: takeSpamData(readSpamData(data, DataManager::sharedDataManager()->isXEN())); break;
    case BanDataRequest:
        // Anything but a dictionary, such as an empty list, counts as no groups. groupRow then
        // shows an empty row.
        banGroups_ = data["ban_usergroups"].isDictionary() ? data["ban_usergroups"].dictionary() : Dictionary();
        populateBan();
        break;
    default: break;
    }
}

// When the controls are not allowed the other values are not taken over. populateDelete then
// leaves out the spam switch, so isSpam() is false and doDeleteThread sends none of them.
void ModerationViewController::takeSpamData(SpamDataReply spam) {
    allowSpamControls_ = spam.allowSpamControls;
    if (spam.allowSpamControls) {
        punitiveUsers_ = std::move(spam.users);
        punitive_ = spam.punitive;
        // Only the ban section of the delete form uses the groups, and that exists just for
        // punitive data.
        if (punitive_) banGroups_ = std::move(spam.banGroups);
        punitiveUserIDs_ = std::move(spam.userIDs);
    }
    populateDelete();
}

void ModerationViewController::closeAfterDeleteOrBan() {
    Ref<UINavigationController> navigation = navigationController();
    if (!navigation) return;
    // The opener goes too: what it showed was deleted or banned.
    const std::vector<Ref<UIViewController>> stack = navigation->viewControllers();
    // Goes to the controller two below the top. In a stack of list, thread and this screen that is
    // index 0, the list; in a stack of five it is index 2. Shorter stacks fall back to the root.
    if (stack.size() >= 3) navigation->popToViewController(stack[stack.size() - 3], true);
    else navigation->popToRootViewControllerAnimated(true);
}

// ---- Done

bool ModerationViewController::isSpam() const { return maySpam() && deleteAsSpam_ && deleteAsSpam_->isOn(); }

bool ModerationViewController::banSwitchOn() const {
    // The switch counts only while its section is shown.
    return banUsers_ && banUsers_->isOn() && deleteAsSpam_ && deleteAsSpam_->isOn();
}

void ModerationViewController::doDone() {
    // Shows the question and returns at once. The tag tells alertViewClickedButtonAtIndex which
    // command to run when the answer comes.
    auto confirm = [this](long tag) {
        // "Yes" stands in the first button's place and so has index 0; "No" follows as 1. The
        // handler and the destructive index below both rely on that order.
        auto alert = make<UIAlertView>("", tr("Are you sure you wish to continue with this operation?"),
                                       weakSelf<ModerationViewController>(), tr("Yes"),
                                       std::vector<std::string>{tr("No")});
        alert->setDestructiveButtonIndex(0);
        alert->setTag(tag);
        alert->show();
    };
    switch (moderationMode_) {
    case MoveThread: doMoveThread(); break;
    case BanUser: confirm(ConfirmBanTag); break;
    case DeleteThread:
    case DeletePosts:
        // A delete asks first only if it also bans the affected users. Other deletes, and moves,
        // are sent without a question.
        if (maySpam() && punitive_ && banSwitchOn()) confirm(ConfirmDeleteTag);
        else doDeleteThread();
        break;
    default: break;
    }
}

void ModerationViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) {
    // Only "Yes" goes on; any other index leaves the form as it is.
    if (buttonIndex != 0) return;
    if (alert.tag() == ConfirmBanTag) doBanUser();
    else if (alert.tag() == ConfirmDeleteTag) doDeleteThread();
}

// The group row lists the groups in this dictionary's order, so the
// picked position names the group even where two share a title.
std::optional<std::string> ModerationViewController::chosenGroupID() const {
    // No row means that the form offers no group, and the senders then omit "usergroupid".
    if (!moveUserTo_) return std::nullopt;
    std::optional<size_t> chosen = moveUserTo_->chosenIndex();
    if (!chosen) return std::nullopt;
    // Counts along the dictionary until the picked position is reached: index 1 gives the second
    // key. A position past the end gives no group.
    size_t position = 0;
    for (const auto& [groupID, title] : banGroups_)
        if (position++ == *chosen) return groupID.str();
    return std::nullopt;
}

// Every command below changes the forum: none is sent again by itself.
void ModerationViewController::doDeleteThread() {
    const bool posts = moderationMode_ == DeletePosts;
    const bool spam = isSpam();
    // Spam takes precedence over the kind of item: posts deleted as spam send "dodeletespam", and
    // the "type" field below says what they are.
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(
        DeleteRequest, "moderation", {{"do", spam ? "dodeletespam" : posts ? "dodeleteposts" : "dodeletethread"}});
    if (!request) return;
    if (posts) request->setPostValue(joined(texts(data_["postids"]), ","), "postids");
    else request->setPostValue(data_["threadid"].stringValue(), "threadid");
    // Only the exact translated "Soft Delete" sends 1; any other text, or no row, sends 2.
    request->setPostValue(deleteMode_ && deleteMode_->text() == tr("Soft Delete") ? "1" : "2", "deletetype");
    request->setPostValue(reason_ ? reason_->text() : std::string(), "deletereason");
    request->setPostValue("1", "keepattachments");
    if (spam) {
        request->setPostValue(posts ? "post" : "thread", "type");
        // The field is left out when the switch is off or was never made, as on XenForo.
        if (deleteAll_ && deleteAll_->isOn()) request->setPostValue("1", "deleteother");
        // Sent with every spam delete, whether or not the users are also banned.
        request->setPostValue(joined(punitiveUserIDs_, ","), "userids");
        // The same pair of conditions that made doDone ask for confirmation, so no ban is sent
        // without the question.
        if (punitive_ && banSwitchOn()) {
            request->setPostValue("1", "banusers");
            if (std::optional<std::string> group = chosenGroupID()) request->setPostValue(*group, "usergroupid");
            request->setPostValue(banTimeCode(banTime_ ? banTime_->text() : std::string()), "period");
            request->setPostValue(banReason_ ? banReason_->text() : std::string(), "reason");
        }
    }
    requests_->start(request, {.showLoading = true});
}

void ModerationViewController::doBanUser() {
    Ref<ZDFormDataRequest> request =
        ZDAddonRequests::makeRequest(BanRequest, "ban_user", {{"userid", data_["userid"].stringValue()}});
    if (!request) return;
    const DataManager& manager = *DataManager::sharedDataManager();
    // Matches the engines for which populateBan makes the group row.
    if (manager.isVB() || manager.isMYBB())
        if (std::optional<std::string> group = chosenGroupID()) request->setPostValue(*group, "usergroupid");
    // Without a row the label is empty, and banTimeCode makes that PERMANENT.
    request->setPostValue(banTimeCode(banTime_ ? banTime_->text() : std::string()), "period");
    request->setPostValue(banReason_ ? banReason_->text() : std::string(), "reason");
    requests_->start(request, {.showLoading = true});
}

void ModerationViewController::doMoveThread() {
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(
        MoveRequest, "moderation", {{"do", "domovethread"}, {"threadid", data_["threadid"].stringValue()}});
    if (!request) return;
    // The row lists the forums in the reply's order; sub-forums often share
    // a title, so only the picked position names the destination.
    std::string destination;
    const Array& forums = std::as_const(forumList_).array();
    // The position is checked against the list before it is used. If there is no row or nothing
    // chosen, destination stays empty and the field is sent that way.
    if (std::optional<size_t> chosen = destinationForum_ ? destinationForum_->chosenIndex() : std::nullopt;
        chosen && *chosen < forums.size())
        destination = forums[*chosen]["id"].stringValue();
    request->setPostValue(destination, "destforumid");
    // Only vBulletin's form has the title field, so the other engines send no "title".
    if (DataManager::sharedDataManager()->isVB())
        request->setPostValue(threadTitle_ ? threadTitle_->text() : std::string(), "title");
    // "none" needs the exact translated label; every other case, a missing row included, sends
    // "perm".
    request->setPostValue(redirectMode_ && redirectMode_->text() == tr("Leave No Redirect") ? "none" : "perm",
                          "redirect");
    requests_->start(request, {.showLoading = true});
}

} // namespace zd
