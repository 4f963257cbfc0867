// The thread screen's post and thread actions: the post bar's buttons, the
// ticked posts, the navigation bar's sheet, the composer's send and delete,
// and who liked a post.
#include "screens/compose/ZDMessageController.h"
#include "screens/thread/ThreadTableViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/compose/LTMessageField.h"
#include "lattice/navigator/LTBaseNavigationController.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLExports.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarController.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace zd {
namespace {

// Turns taps on the thread screen into forms sent to the forum. A handler notes the post it acts
// on in replyID_, editID_ or reportID_ and then opens a composer or an alert; what the composer
// sends back is built into a form from those fields, kept in pendingPost_ and started through
// requests_. Sheets and alerts each come back through one handler, which tells them apart by tag.
// Posts are looked up in threadData_, so quoting and editing depend on the page that is loaded.
DataManager& data() { return *DataManager::sharedDataManager(); }

std::string decimal(std::int64_t value) { return std::to_string(value); }

// Replaces the first "%@" and no other; text without one comes back unchanged. A "%@" inside the
// value is not expanded in turn.
std::string replacePlaceholder(std::string text, const std::string& value) {
    if (size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The sent text of a field: the body when the composer has no header fields.
std::string fieldText(const std::vector<Ref<LTMessageField>>& fields, size_t index) {
    // A missing index and a field that is not a text field both give an empty string, so the
    // caller needs no check of its own.
    auto field = index < fields.size() ? cast<LTMessageTextField>(fields[index]) : nullptr;
    return field ? field->text() : std::string();
}

} // namespace

// ---- Looking up posts

const Value* ThreadTableViewController::postWithID(std::int64_t postID) const {
    if (!threadData_.isArray()) return nullptr;
    // The first match wins. The pointer returned leads into threadData_, so use it at once and do
    // not keep it across a reload.
    for (const Value& post : threadData_.array())
        if (post["post_id"].integerValue() == postID) return &post;
    return nullptr;
}

// The two newlines at the end leave a blank line after each quote, which keeps joined quotes apart
// and starts the typed reply below them.
std::string ThreadTableViewController::quoteOf(const Value& post) {
    return "[QUOTE=\"" + post["username"].stringValue() + "\"]" + post["quotable"].stringValue() + "[/QUOTE]\n\n";
}

// ---- The post bar

void ThreadTableViewController::replyClicked(UIButton* sender) {
    if (zdF || !sender) return;
    // The button's tag carries the post's id. It has to outlive this call, because
    // composeControllerDidSendFields reads replyID_ when it builds the form.
    replyID_ = sender->tag();
    const Value* post = postWithID(replyID_);
    // A post that is not on the loaded page still opens the composer, with an empty body in place
    // of the quote.
    showMessageController(post ? quoteOf(*post) : std::string(),
                          threadType_ == Conversation ? ZDMessageController::ConversationReply
                                                      : ZDMessageController::NewReply);
}

void ThreadTableViewController::editClicked(UIButton* sender) {
    if (zdF || !sender) return;
    // Set before the composer opens: showMessageController passes editID_ on as the draft's
    // target, and the later send and delete forms name the post by it.
    editID_ = sender->tag();
    const Value* post = postWithID(editID_);
    // With no post found the body is empty, and the test of the pointer comes first, so
    // "candelete" is never read through null and deletion is not offered.
    showMessageController(post ? (*post)["edittext"].stringValue() : std::string(), ZDMessageController::Edit,
                          post && (*post)["candelete"].boolValue());
}

void ThreadTableViewController::reportClicked(UIButton* sender) {
    if (zdF || !sender) return;
    reportID_ = sender->tag();
    auto alert = make<UIAlertView>("", localizedString("Are you sure you wish to report this post?"),
                                   Weak<UIAlertViewDelegate>(), localizedString("Yes"),
                                   std::vector<std::string>{localizedString("No")});
    // "Yes" was passed in the cancel button's place, which gives it index 0. Here it stops
    // counting as the cancel button and is marked destructive instead; its index stays 0, and that
    // is what the ReportAlert case tests for.
    alert->setCancelButtonIndex(-1);
    alert->setDestructiveButtonIndex(0);
    alert->setTag(ReportAlert);
    alert->show();
    // The alert was built without a delegate. Until this line runs, no answer can reach
    // alertViewClickedButtonAtIndex.
    alert->setDelegate(weakSelf<ThreadTableViewController>());
}

// Unlike replying, editing and reporting, liking does not depend on zdF and stores no id: the tag
// goes straight into the form.
void ThreadTableViewController::likeClicked(UIButton* sender) {
    if (!sender) return;
    // A second like takes the first back: a like sent again could undo itself.
    requests_->send(Like, "like", {{"postid", decimal(sender->tag())}});
}

void ThreadTableViewController::queueThreadSelected(std::int64_t postID, bool selected) {
    std::string key = decimal(postID);
    if (!selected) {
        selectedPosts_.erase(key);
        return;
    }
    // Posts are keyed by id, so ticking the same one twice still quotes it once. An id that is not
    // on the loaded page is passed over.
    if (const Value* post = postWithID(postID)) selectedPosts_.set(key, *post);
}

// ---- The thread sheet

void ThreadTableViewController::updateButtons() {
    navigationItem()->setRightBarButtonItem(
        make<UIBarButtonItem>(UIBarButtonSystemItemAction, UIAction(self<ThreadTableViewController>(),
                                                                    &ThreadTableViewController::multiButtonPressed)));
}

void ThreadTableViewController::presentSheet(const Ref<UIActionSheet>& sheet, UIButton* from) {
    // Cancel is added here, after the caller's buttons, and the index it gets is the one marked as
    // cancel. Callers must therefore add their own buttons first and leave Cancel out.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(localizedString("Cancel")));
    popup_ = sheet;
    const Ref<UINavigationItem>& item = navigationItem();
    // The navigation bar is locked while the sheet is up. actionSheetClickedButtonAtIndex undoes
    // these three steps, so a change to one place needs the same change in the other.
    if (item->leftBarButtonItem()) item->leftBarButtonItem()->setEnabled(false);
    if (item->rightBarButtonItem()) item->rightBarButtonItem()->setEnabled(false);
    item->setHidesBackButton(true, true);
    if (LTIsPad() && from) {
        // The sheet points at the middle of the button's top edge: a button 80 points wide gives x
        // 40, y 0.
        sheet->showFromRect(CGRectMake(from->bounds().size.width / 2, 0, 0, 0), from->self<UIView>(), true);
        return;
    }
    if (LTIsPad() && item->rightBarButtonItem()) {
        sheet->showFromBarButtonItem(item->rightBarButtonItem(), true);
        return;
    }
    // The tab bar controller's view is preferred because it also takes in the tab bar, which could
    // otherwise get in the way of the sheet's lowest buttons.
    Ref<UITabBarController> tabs = tabBarController();
    sheet->showInView(tabs ? tabs->view() : view());
}

void ThreadTableViewController::multiButtonPressed() {
    auto sheet = make<UIActionSheet>(std::string(), Weak<UIActionSheetDelegate>(self<ThreadTableViewController>()),
                                     std::string(), std::string());
    sheet->setActionSheetStyle(UIActionSheetStyleDefault);
    sheet->setTag(ThreadSheet);
    // The buttons depend on login, rights and thread type, so their positions shift from one
    // showing to the next. The titles added here are also what threadSheetAnswer compares against;
    // change both together.
    if (data().loggedIn()) {
        if (canPost_) {
            // Ticked posts replace the plain reply button, whatever the thread type; the type is
            // taken into account later, when the composer opens.
            if (!selectedPosts_.empty()) sheet->addButtonWithTitle(localizedString("Multi-Quote Reply"));
            else if (threadType_ == Article) sheet->addButtonWithTitle(localizedString("Reply to Article"));
            else if (threadType_ == Conversation) sheet->addButtonWithTitle(localizedString("Reply to Conversation"));
            else sheet->addButtonWithTitle(localizedString("Reply to Thread"));
        }
        if (threadType_ == ForumThread)
            sheet->addButtonWithTitle(localizedString(isSubscribed_ ? "Unsubscribe from Thread" : "Subscribe to Thread"));
    }
    sheet->addButtonWithTitle(localizedString("Refresh Page"));
    if (!zdF && moderationRights_ != 0 && threadType_ == ForumThread) sheet->addButtonWithTitle(localizedString("Moderation Menu"));
    if (!zdIsBranded) sheet->addButtonWithTitle(localizedString("Home"));
    presentSheet(sheet);
}

void ThreadTableViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    const Ref<UINavigationItem>& item = navigationItem();
    // The bar is unlocked before anything else, even when no button was chosen; otherwise the
    // early return below would leave the user without a way back.
    if (item->leftBarButtonItem()) item->leftBarButtonItem()->setEnabled(true);
    if (item->rightBarButtonItem()) item->rightBarButtonItem()->setEnabled(true);
    item->setHidesBackButton(false, true);
    if (buttonIndex < 0) return;
    // The title is used because an index means different things at different times. Logged in with
    // posting rights in a forum thread, index 0 is a reply, 1 the subscription and 2 "Refresh
    // Page"; logged out, index 0 is "Refresh Page".
    std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    switch (sheet.tag()) {
    case ThreadSheet: threadSheetAnswer(title); break;
    case ModerationSheet: moderationSheetAnswer(title); break;
    case ShareSheet: shareSheetAnswer(title); break;
    default: break;
    }
}

void ThreadTableViewController::threadSheetAnswer(const std::string& title) {
    // Both sides go through localizedString, so the comparison holds in any language as long as
    // the keys match those in multiButtonPressed. If two keys shared a translation, the earlier
    // branch would win. "Cancel" matches no branch and does nothing.
    auto is = [&](const char* text) { return title == localizedString(text); };
    if (is("Refresh Page")) {
        reloadPressed();
    } else if (is("Reply to Thread") || is("Reply to Article")) {
        showMessageController("", ZDMessageController::NewReply);
    } else if (is("Reply to Conversation")) {
        showMessageController("", ZDMessageController::ConversationReply);
    } else if (is("Multi-Quote Reply")) {
        std::vector<std::string> keys = selectedPosts_.keys();
        // The ids' text order, whatever their numbers: "100" before "99".
        std::sort(keys.begin(), keys.end(),
                  [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        std::string body;
        for (const std::string& key : keys) {
            const Value& post = selectedPosts_[key];
            // The mere presence of a "deleted" key leaves a post out, whatever its value. If no
            // post remains, the composer still opens, with an empty body.
            if (post.isDictionary() && !post.dictionary().contains("deleted")) body += quoteOf(post);
        }
        showMessageController(body, threadType_ == Conversation ? ZDMessageController::ConversationReply
                                                                 : ZDMessageController::NewReply);
    } else if (is("Subscribe to Thread") || is("Unsubscribe from Thread")) {
        // Both titles lead here, and the flag, not the title, decides which request is sent.
        if (isSubscribed_) {
            requests_->send(Subscribe, "unsubscribe_thread", {{"threadid", decimal(threadID_)}},
                            {.showLoading = true});
            return;
        }
        DataManager& dm = data();
        // The forum software decides what is asked first: a yes or no about e-mail, a choice of
        // three kinds, or nothing. In the first two cases the request is sent only once the alert
        // is answered.
        if (dm.isVB() || dm.isXEN() || dm.isMYBB()) {
            auto alert = make<UIAlertView>(
                "", localizedString("Do you want to also be notified by e-mail when this thread is updated?"),
                weakSelf<ThreadTableViewController>(), localizedString("Cancel"),
                std::vector<std::string>{localizedString("Yes"), localizedString("No")});
            alert->setTag(EmailSubscriptionAlert);
            alert->show();
        } else if (dm.isIPB()) {
            auto alert = make<UIAlertView>(
                "", localizedString("Which type of Email subscription would you like?"),
                weakSelf<ThreadTableViewController>(), localizedString("Cancel"),
                std::vector<std::string>{localizedString("None"), localizedString("Immediate"), localizedString("Delayed")});
            alert->setTag(SubscriptionTypeAlert);
            alert->show();
        } else {
            subscribe({});
        }
    } else if (is("Home")) {
        goHome();
    } else if (is("Moderation Menu")) {
        moderationButtonPressed();
    }
}

void ThreadTableViewController::subscribe(std::initializer_list<NKFormValuePart> extra) {
    Ref<ZDFormDataRequest> request =
        ZDAddonRequests::makeRequest(Subscribe, "subscribe_thread", {{"threadid", decimal(threadID_)}});
    // Without a request there is nothing to start, and the subscription is dropped silently.
    if (!request) return;
    // The caller's extra fields join "threadid" in the form, such as "emailupdate" with "1". An
    // empty list sends the thread's id alone.
    for (const NKFormValuePart& field : extra) request->setPostValue(field.value, field.key);
    requests_->start(request, {.showLoading = true});
}

void ThreadTableViewController::goHome() {
    const std::string& exitURL = data().exitURL();
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    // An empty exit URL, a missing navigator and a URL with no object behind it all end as a null
    // screen, which is logged and otherwise ignored.
    Ref<Object> screen = exitURL.empty() || !navigator ? nullptr : navigator->URLMap()->objectForURL(exitURL);
    if (!screen) {
        zlog("thread: no screen at \"%s\" to go home to", exitURL.c_str());
        return;
    }
    // The error starts with code 0, so a call that fails without setting a code is not logged.
    Error error("", 0);
    if (!ClassRegistry::shared().perform(screen, LTURLExports::shared().classNameOf(*screen), "backPressed:", {Value()},
                                         &error) &&
        error.code() != 0)
        zlog("thread: going home: %s", error.localizedDescription().c_str());
}

// ---- Alerts

void ThreadTableViewController::alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) {
    switch (alertView.tag()) {
    case kWrongPasswordAlertTag: leave(); break;
    case EmailSubscriptionAlert:
        // Cancel is index 0 and does not subscribe. Yes (1) and No (2) both subscribe and differ
        // only in the "emailupdate" value.
        if (buttonIndex == 1 || buttonIndex == 2) subscribe({{"emailupdate", buttonIndex == 1 ? "1" : "0"}});
        break;
    case SubscriptionTypeAlert:
        // Cancel takes index 0, so the choices run from 1 to 3 and the table is read one lower:
        // "Immediate" is button 2 and gives types[1], "immediate". The range check also keeps the
        // read inside the table.
        if (buttonIndex >= 1 && buttonIndex <= 3) {
            static const char* const types[] = {"none", "immediate", "delayed"};
            subscribe({{"subtype", types[buttonIndex - 1]}});
        }
        break;
    case ReportAlert:
        // After a yes, reportID_ must stay set, since the report's form is built from it once the
        // composer sends. Any other answer clears it.
        if (buttonIndex == 0) showMessageController("", ZDMessageController::Report);
        else reportID_ = 0;
        break;
    case DeleteThreadAlert:
    case DeletePostsAlert: moderationAlertAnswer(alertView.tag(), buttonIndex); break;
    case RetryPostAlert:
        // Retry needs both the kept form and the composer it came from. "OK" leaves the composer
        // open with its text.
        if (alertView.buttonTitleAtIndex(buttonIndex) == localizedString("Retry") && !pendingPost_.empty() && messageController_) {
            // addonRequestFailed switched the activity view off, so a retry has to switch it on
            // again.
            messageController_->showActivityView(true);
            sendComposedPost(pendingPost_);
        }
        break;
    default: break;
    }
}

// ---- The composer

void ThreadTableViewController::showMessageController(const std::string& body, int postType, bool canDelete) {
    // Each call makes a new composer, which replaces the one held in messageController_. Later
    // callbacks therefore act on the newest one.
    messageController_ = make<ZDMessageController>(forumID_, Value(threadID_));
    messageController_->setZDdelegate(self<ThreadTableViewController>());
    messageController_->setFields({});
    messageController_->setBody(body);
    messageController_->setCanAttach(canAttach_);
    messageController_->setPostType(postType);
    messageController_->setCanDelete(canDelete);
    // Edits and reports tie their draft to one post, so editID_ or reportID_ must be set before
    // this method is called. Other post types set no target here.
    if (postType == ZDMessageController::Edit) messageController_->setDraftTarget(editID_);
    else if (postType == ZDMessageController::Report) messageController_->setDraftTarget(reportID_);
    auto navigation = make<LTBaseNavigationController>();
    navigation->pushViewController(messageController_, false);
    presentModalViewController(navigation, true);
}

void ThreadTableViewController::composeControllerDidSendFields(LTMessageController& sender,
                                                               const std::vector<Ref<LTMessageField>>& fields) {
    // Only this composer class knows its post type and start time; a message from any other sender
    // is ignored.
    auto composer = dynamic_cast<ZDMessageController*>(&sender);
    if (!composer) return;
    DataManager& dm = data();
    const bool phpBB = dm.isPHPBB();
    const std::string text = fieldText(fields, 0);
    const std::string signature = dm.pSendSignature() ? dm.pDefaultSignature() : std::string();
    // The start time is part of the kept form, so a retry sends the same value as the first
    // attempt.
    std::vector<NKFormValuePart> post{{"poststarttime", composer->postStartTime().stringValue()}};
    auto add = [&](std::string key, std::string value) { post.push_back({std::move(key), std::move(value)}); };
    switch (composer->postType()) {
    case ZDMessageController::ConversationReply:
        add("cmd", "reply_conversation");
        add("conversationid", decimal(threadID_));
        add("message", text);
        // With signatures switched off the key is left out altogether, not sent empty.
        if (dm.pSendSignature()) add("sig", signature);
        break;
    case ZDMessageController::Report:
        add("cmd", "report");
        add("postid", decimal(reportID_));
        if (phpBB) add("forumid", forumID_.stringValue());
        add("reason", text);
        break;
    case ZDMessageController::Edit:
        add("cmd", "post_edit");
        if (phpBB) add("forumid", forumID_.stringValue());
        add("postid", decimal(editID_));
        add("message", text);
        break;
    // New replies end up here, as does any post type without a case above. The branches differ in
    // how they name the place to post to.
    default:
        add("cmd", "post_reply");
        // Tested first, so on phpBB neither the article's thread nor replyID_ affects the form.
        if (phpBB) {
            add("forumid", forumID_.stringValue());
            add("threadid", decimal(threadID_));
            std::string ids;
            // Ids are joined with semicolons and none at the end: 4 and 7 give "4;7". With no
            // attachments the field is still sent, as an empty string.
            for (const Value& id : composer->attachmentIDs()) ids += (ids.empty() ? "" : ";") + id.stringValue();
            add("attachmentids", ids);
        } else if (threadType_ == Article) {
            // A reply to an article goes to the thread associated with it, not to threadID_.
            add("threadid", decimal(associatedThreadID_));
        } else if (replyID_ > 0) {
            // The post's id stands in for the thread's; MyBB is sent both.
            add("postid", decimal(replyID_));
            if (dm.isMYBB()) add("threadid", decimal(threadID_));
        } else {
            add("threadid", decimal(threadID_));
        }
        add("message", text);
        if (dm.pSendSignature()) add("sig", signature);
        break;
    }
    sendComposedPost(post);
}

// "cmd" leads the form as in every other request; the rest keep their order.
void ThreadTableViewController::sendComposedPost(const std::vector<NKFormValuePart>& fields) {
    // Kept so that a failed send can be repeated from the alert. On a retry the argument is
    // pendingPost_ itself, and assigning a vector to itself leaves it unchanged.
    pendingPost_ = fields;
    // The command is searched for because it is not first in the list: "poststarttime" is put in
    // before it.
    auto command = std::find_if(fields.begin(), fields.end(), [](const NKFormValuePart& f) { return f.key == "cmd"; });
    if (command == fields.end()) return;
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(SendPost, command->value);
    if (!request) {
        // No request means no reply will come to end the wait, so the activity view is switched
        // off here.
        if (messageController_) messageController_->showActivityView(false);
        return;
    }
    for (const NKFormValuePart& field : fields)
        if (field.key != "cmd") request->setPostValue(field.value, field.key);
    // A post that timed out may have reached the forum all the same.
    request->setNumberOfTimesToRetryOnTimeout(0);
    requests_->start(request);
}

void ThreadTableViewController::postSent() {
    // Cleared so that the next reply is not sent as an answer to this post.
    replyID_ = editID_ = 0;
    // An empty form also rules out a retry, both in addonRequestFailed and in the alert's answer.
    pendingPost_.clear();
    selectedPosts_ = Dictionary();
    // Set before the composer is dismissed, because the dismissal is what brings this screen back
    // into view.
    reloadOnAppear_ = true;
    if (messageController_) {
        messageController_->discardDraft();
        messageController_->showActivityView(false);
        if (Ref<UIViewController> shown = modalViewController()) dismissModalViewControllerAnimated(true);
    }
}

// Both arguments are ignored: the post to delete is the one editClicked stored in editID_.
void ThreadTableViewController::deletePostMessage(ZDMessageController&, const std::string&) {
    // Sent again after a lost reply, a deletion the forum carried out would
    // be told that the post does not exist.
    requests_->send(DeletePost, "delete_post", {{"threadid", decimal(threadID_)}, {"postid", decimal(editID_)}},
                    {.showLoading = true});
}

// The composer closes first, so that the screen under it pops or reloads
// in view.
void ThreadTableViewController::deleteReplied() {
    // The post being edited is gone, and its draft with it.
    if (messageController_) messageController_->discardDraft();
    if (messageController_ && modalViewController()) dismissModalViewControllerAnimated(false);
    const Value* first = threadData_.isArray() && !threadData_.array().empty() ? &threadData_.array().front() : nullptr;
    if (first && (*first)["post_id"].integerValue() == editID_) {
        leave();
        return;
    }
    // Cleared only now, since the comparison above still needed it.
    editID_ = 0;
    reloadPressed();
}

void ThreadTableViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    if (request.mode() == LoadPage) pageLoadFailed();
    if (messageController_ && (request.mode() == SendPost || request.mode() == DeletePost)) {
        // The request is over but the composer stays open, so its activity view is stopped and its
        // send command brought up to date, letting the user try again.
        messageController_->showActivityView(false);
        messageController_->updateSendCommand();
    }
}

bool ThreadTableViewController::addonRequestFailed(ZDFormDataRequest& request) {
    // Only a composer's send with a kept form is handled here; false leaves other failures to the
    // caller.
    if (request.mode() != SendPost || !messageController_ || pendingPost_.empty()) return false;
    messageController_->showActivityView(false);
    // A request without an error object still gets the alert, with nothing in place of the reason.
    std::string reason = request.error() ? request.error()->localizedDescription() : std::string();
    auto alert = make<UIAlertView>(localizedString("Error"), replacePlaceholder(localizedString("Connection error: %@"), reason),
                                   weakSelf<ThreadTableViewController>(), localizedString("OK"),
                                   std::vector<std::string>{localizedString("Retry")});
    // The tag routes the answer to the case that sends pendingPost_ again.
    alert->setTag(RetryPostAlert);
    alert->show();
    return true;
}

// ---- Who liked a post

void ThreadTableViewController::clearHighlightedLabel() {
    if (auto table = cast<LTTableView>(tableView())) table->setHighlightedLabel(nullptr);
}

void ThreadTableViewController::otherLikesClicked(std::int64_t postID) {
    const Value* post = postWithID(postID);
    if (!post) {
        // The tapped label loses its highlight even when there is no post to show.
        clearHighlightedLabel();
        return;
    }
    Ref<UIView> screenView = view();
    CGRect frame = screenView->frame();
    // An earlier overlay is taken down first; once the member is overwritten, nothing here could
    // remove it.
    if (likeMaskView_) likeMaskView_->removeFromSuperview();
    likeMaskView_ = make<UIView>(frame);
    // The overlay is invisible but covers the screen, so a touch outside the box lands on it and
    // travels up to touchesEnded, which closes it.
    likeMaskView_->setBackgroundColor(UIColor::clearColor());

    Ref<UIFont> font = UIFont::boldSystemFontOfSize(10);
    std::string text = (*post)["likesusers"].stringValue();
    auto label = make<UILabel>(CGRectMake(5, 5, 240, 0));
    label->setFont(font);
    // Zero means no limit on lines, so a long list of names wraps.
    label->setNumberOfLines(0);
    label->setText(text);
    // The height follows the text but stops at 300 points, so a very long list is cut short.
    CGFloat height = std::min<CGFloat>(300, label->sizeThatFits(CGSizeMake(250, 100000)).height);

    CGRect bounds = screenView->bounds();
    // Centres the box in the view. With bounds of 320 by 480 and a text height of 120, it is 250
    // by 140 at x 35, y 170. Rounding down keeps the origin on whole points.
    auto box = make<UIView>(CGRectMake(std::floor(bounds.size.width / 2 - 125),
                                       std::floor(bounds.size.height / 2 - (height + 20) / 2), 250, height + 20));
    box->setBackgroundColor(UIColor::blackColor());
    // The opacity applies to the whole box, so the label inside it turns slightly translucent too.
    box->setAlpha(0.9);
    box->layer()->setCornerRadius(10);
    label->setFrame(CGRectMake(5, 5, 240, height + 10));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    box->addSubview(label);
    likeMaskView_->addSubview(box);

    auto transition = CATransition::animation();
    transition->setDuration(0.3);
    transition->setType(kCATransitionPush);
    transition->setSubtype(kCATransitionFade);
    transition->setTimingCurve(UIViewAnimationCurveEaseInOut);
    likeMaskView_->layer()->addAnimation(transition, "SwitchToView1");
    screenView->addSubview(likeMaskView_);
    clearHighlightedLabel();
}

void ThreadTableViewController::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // While the names are showing, a touch only closes them and is not passed on to the table.
    // Clearing the member lets the next touch through to the base class.
    if (likeMaskView_) {
        likeMaskView_->removeFromSuperview();
        likeMaskView_ = nullptr;
        return;
    }
    LTTableViewController::touchesEnded(touches, event);
}

} // namespace zd
