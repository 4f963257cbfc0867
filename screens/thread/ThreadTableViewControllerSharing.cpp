// The thread screen's moderation and sharing: the moderator's sheet and its
// "moderation" commands or the moderation screen, and a post shared by
// e-mail or to the social network's feed dialog.
#include "screens/thread/ThreadTableViewController.h"

#include "core/addon/ZDFormDataRequest.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "screens/thread/ThreadPostMarkup.h"

#include <mutex>

namespace zd {
namespace {

// Carries a choice made in an action sheet to a server command, a pushed screen, a mail or a feed
// dialog. Sheets are answered by button title, so the titles compared on answering must be
// localized from the same keys as those added. For moderation the title becomes an operation
// number, and doModeration decides by forum engine whether to send at once, ask in an alert or
// open the moderation screen. For sharing, shareClicked first stores the post in shareID_, which
// the later steps read. Post commands take their targets from selectedPosts_ at the moment they
// run.
DataManager& data() { return *DataManager::sharedDataManager(); }

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as it would match at every position.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Fills the placeholders from left to right and continues behind each inserted value, so a "%@"
// inside forum text is not taken for the next placeholder: "'%@' by %@" with "A%@" and "B" gives
// "'A%@' by B". Values left over are dropped, and placeholders left over stay as they are.
std::string fill(std::string format, std::initializer_list<std::string> values) {
    size_t at = 0;
    for (const std::string& value : values) {
        at = format.find("%@", at);
        if (at == std::string::npos) break;
        format.replace(at, 2, value);
        at += value.size();
    }
    return format;
}


// The moderator's entries: permission bit and operation, in the sheet's order.
struct ModerationEntry {
    // The key for localizedString, used both to label the button and to recognise the answer.
    const char* title;
    std::int64_t bit;
    // The number doModeration switches on. It is independent of the entry's place in the table.
    int operation;
};
// Operations 5 and 7 are not listed because they act on selected posts and are added to the sheet
// by hand.
constexpr ModerationEntry kThreadEntries[] = {
    {"Open Thread", 16, 0},  {"Close Thread", 32, 1}, {"Stick Thread", 2, 2},
    {"Unstick Thread", 4, 3}, {"Move Thread", 64, 6},  {"Delete Thread", 8, 4},
};

// Guards the string behind signatureSite(). That function returns a reference, so the lock must be
// held for as long as the reference is used, not just for the call.
std::mutex siteMutex;
std::string& signatureSite() {
    static std::string site;
    return site;
}

} // namespace

// ---- Moderation

void ThreadTableViewController::moderationButtonPressed() {
    auto sheet = make<UIActionSheet>(std::string(), Weak<UIActionSheetDelegate>(self<ThreadTableViewController>()),
                                     std::string(), std::string());
    sheet->setActionSheetStyle(UIActionSheetStyleDefault);
    sheet->setTag(ModerationSheet);
    // Each entry needs its own bit: rights of 48, which is 16 + 32, show "Open Thread" and "Close
    // Thread" and nothing else from the table.
    for (const ModerationEntry& entry : kThreadEntries)
        if (moderationRights_ & entry.bit) sheet->addButtonWithTitle(localizedString(entry.title));
    // Both post commands hang on bit 1 and on a selection that is not empty. Undeleting is offered
    // just for the engines on which doModeration carries out operation 7.
    if ((moderationRights_ & 1) && !selectedPosts_.empty()) {
        sheet->addButtonWithTitle(localizedString("Delete Posts"));
        DataManager& dm = data();
        if (dm.isVB() || dm.isXEN() || dm.isIPB()) sheet->addButtonWithTitle(localizedString("Undelete Posts"));
    }
    presentSheet(sheet);
}

// The first matching title wins, so two entries must not share a translation. A title that matches
// nothing, such as that of a cancel button, does nothing.
void ThreadTableViewController::moderationSheetAnswer(const std::string& title) {
    for (const ModerationEntry& entry : kThreadEntries)
        if (title == localizedString(entry.title)) return doModeration(entry.operation);
    if (title == localizedString("Delete Posts")) doModeration(5);
    else if (title == localizedString("Undelete Posts")) doModeration(7);
}

void ThreadTableViewController::doModeration(int operation) {
    DataManager& dm = data();
    // These two groups decide how a deletion goes: the first opens the moderation screen, the
    // second asks in an alert and then sends the command. On an engine in neither group a deletion
    // does nothing.
    const bool formEngine = dm.isVB() || dm.isXEN() || dm.isIPB();
    const bool askingEngine = dm.isPHPBB() || dm.isMYBB();
    const std::string threadID = std::to_string(threadID_);
    switch (operation) {
    case 4:
        if (formEngine) pushModerationScreen(0, moderationRights_, Dictionary{{"threadid", threadID_}});
        else if (askingEngine)
            confirmModeration(DeleteThreadAlert,
                              localizedString("Are you sure you wish to delete this thread?  This operation cannot be undone."));
        return;
    case 5:
        if (formEngine) {
            Array ids;
            // The screen gets its own list of the keys, so later changes to the selection do not
            // reach it.
            for (const std::string& key : selectedPosts_.keys()) ids.push_back(Value(key));
            pushModerationScreen(1, moderationRights_, Dictionary{{"postids", std::move(ids)}});
        } else if (askingEngine) {
            std::string question = localizedString(
                "Are you sure you wish to delete %d post(s) from this thread?  This operation cannot be undone.");
            // The number is put in by hand, and a translation without "%d" is shown unchanged.
            if (size_t at = question.find("%d"); at != std::string::npos)
                question.replace(at, 2, std::to_string(selectedPosts_.size()));
            confirmModeration(DeletePostsAlert, question);
        }
        return;
    // Moving passes no permissions, so setPermissions: is not called on the screen in this case.
    case 6: pushModerationScreen(2, std::nullopt, Dictionary{{"threadid", threadID_}, {"thread_title", threadTitle_}}); return;
    case 7:
        if (formEngine)
            requests_->send(Undelete, "moderation",
                            {{"threadid", threadID}, {"do", "undeleteposts"}, {"postids", selectedPostIDs()}},
                            {.showLoading = true});
        return;
    case 0:
    case 1:
    case 2:
    case 3: {
        // The operation indexes both tables, so their order must follow cases 0 to 3. Operation 1
        // sends "openclosethread" on a vB forum and "lock" on the others.
        static const char* const vBulletin[] = {"openclosethread", "openclosethread", "stick", "stick"};
        static const char* const others[] = {"unlock", "lock", "stick", "unstick"};
        const char* action = dm.isVB() ? vBulletin[operation] : others[operation];
        requests_->send(ModerateThread, "moderation", {{"threadid", threadID}, {"do", action}},
                        {.showLoading = true});
        return;
    }
    default: return;
    }
}

// The screen is created and set up by name through the class registry, so this code does not
// depend on its type. If it cannot be created, or is not a view controller, the failure is logged
// and nothing is pushed.
void ThreadTableViewController::pushModerationScreen(int mode, std::optional<std::int64_t> permissions, Value subject) {
    ClassRegistry& registry = ClassRegistry::shared();
    Error error("", 0);
    Ref<Object> screen = registry.create("ModerationViewController", "init", {}, &error);
    auto controller = cast<UIViewController>(screen);
    if (!controller) {
        zlog("thread: no moderation screen: %s", error.localizedDescription().c_str());
        return;
    }
    // Mode, permissions and data are all handed over before the push, so the screen is configured
    // by the time it is put on the stack.
    registry.perform(screen, "ModerationViewController", "setModerationMode:", {Value(mode)});
    if (permissions) registry.perform(screen, "ModerationViewController", "setPermissions:", {Value(*permissions)});
    registry.perform(screen, "ModerationViewController", "setData:", {std::move(subject)});
    moderationScreen_ = controller;
    if (Ref<UINavigationController> navigation = navigationController()) navigation->pushViewController(controller, true);
}

void ThreadTableViewController::confirmModeration(long tag, const std::string& question) {
    // "Yes" takes the cancel button's place in the constructor and so becomes button 0, the index
    // moderationAlertAnswer accepts. The two index calls below stop it from counting as the cancel
    // button and mark it as the destructive one.
    auto alert = make<UIAlertView>("", question, Weak<UIAlertViewDelegate>(), localizedString("Yes"),
                                   std::vector<std::string>{localizedString("No")});
    alert->setCancelButtonIndex(-1);
    alert->setDestructiveButtonIndex(0);
    alert->setTag(tag);
    alert->show();
    alert->setDelegate(weakSelf<ThreadTableViewController>());
}

// Any button but the first drops the command. The tag tells which question was answered, and the
// post IDs are collected now, not when the question was put.
void ThreadTableViewController::moderationAlertAnswer(long tag, long buttonIndex) {
    if (buttonIndex != 0) return;
    const std::string threadID = std::to_string(threadID_);
    if (tag == DeleteThreadAlert)
        requests_->send(ModerateAway, "moderation", {{"threadid", threadID}, {"do", "deletethread"}},
                        {.showLoading = true});
    else if (tag == DeletePostsAlert)
        requests_->send(ModerateAway, "moderation",
                        {{"threadid", threadID}, {"do", "deleteposts"}, {"postids", selectedPostIDs()}},
                        {.showLoading = true});
}

std::string ThreadTableViewController::selectedPostIDs() const {
    std::string ids;
    // The separator is chosen before the key is appended, so there is no leading comma: keys 12
    // and 15 give "12,15". An empty selection gives an empty string.
    for (const std::string& key : selectedPosts_.keys()) ids += (ids.empty() ? "" : ",") + key;
    return ids;
}

// ---- Sharing

void ThreadTableViewController::shareClicked(UIButton* sender) {
    if (!sender) return;
    // The button's tag carries the post ID. It has to be stored before the sheet appears, because
    // the answer brings back only a title.
    shareID_ = sender->tag();
    auto sheet = make<UIActionSheet>(std::string(), Weak<UIActionSheetDelegate>(self<ThreadTableViewController>()),
                                     std::string(), std::string());
    sheet->setActionSheetStyle(UIActionSheetStyleDefault);
    sheet->setTag(ShareSheet);
    sheet->addButtonWithTitle(localizedString("E-Mail"));
    DataManager& dm = data();
    // The feed dialog needs the application id as its "client_id", and a
    // session that can open it.
    if (dm.pSocialNet() && !dm.socialNetApplicationID().empty() && dm.socialNet() &&
        dm.featureSupported("1.6.2", "1.2.2", "1.0.4", "1.0.0", "1.0.0"))
        sheet->addButtonWithTitle(localizedString("SocialNet"));
    presentSheet(sheet, sender);
}

// Mail is composed from the post already loaded, whereas the social network's dialog first needs
// the post requested again with its own type.
void ThreadTableViewController::shareSheetAnswer(const std::string& title) {
    if (title == localizedString("E-Mail")) {
        shareByMail();
    } else if (title == localizedString("SocialNet")) {
        requests_->send(SharePost, "get_post", {{"postid", std::to_string(shareID_)}, {"type", "socialNet"}},
                        {.showLoading = true});
    }
}

std::string ThreadTableViewController::mailSignatureSiteURL() {
    std::lock_guard lock(siteMutex);
    // The address is returned by value, so the caller's copy stays valid after the lock is
    // released. An empty setting means the central site, and setting an empty address therefore
    // restores that default.
    return signatureSite().empty() ? ZDFormDataRequest::centralWebSiteURL() : signatureSite();
}

void ThreadTableViewController::setMailSignatureSiteURL(std::string address) {
    std::lock_guard lock(siteMutex);
    signatureSite() = std::move(address);
}

// Forum text reaches the body as text, never as markup: the mail sheet
// reads the body as HTML.
void ThreadTableViewController::shareByMail() {
    DataManager& dm = data();
    // These defaults stand when the post is not among those loaded: the mail is still offered,
    // with an empty quote and link.
    std::string poster = "<unknown>", quote, link;
    if (const Value* post = postWithID(shareID_)) {
        quote = (*post)["quotable"].stringValue();
        poster = (*post)["username"].stringValue();
        // The post's own link is preferred. When it is empty one is generated, and for MyBB and
        // IPB that takes the thread ID as well as the post ID.
        link = (*post)["post_link"].stringValue();
        if (link.empty())
            link = dm.isMYBB() || dm.isIPB() ? dm.generatePostURL(shareID_, threadID_) : dm.generatePostURL(shareID_);
    }
    const std::string forumName = dm.getCurrentForumInfo()["name"].stringValue();
    std::string signature;
    // A branded build signs with the forum's address and the bundle's name, any other with the
    // configured site. The result is finished markup whose variable parts are already escaped, so
    // it must not be escaped again below.
    if (zdIsBranded)
        signature = "<a href=\"" + escapeMarkupCharacters(dm.forumRequestURL().value_or("")) + "\">" +
                    escapeMarkupCharacters(Bundle::main().objectForInfoDictionaryKey("CFBundleName").stringValue()) +
                    "</a>";
    else
        signature = "<a href=\"" + escapeMarkupCharacters(mailSignatureSiteURL()) + "\">Zendrel</a>";

    auto html = [](const std::string& text) { return escapeMarkupCharacters(text); };
    auto mail = make<MFMailComposeViewController>();
    mail->setMailComposeDelegate(self<ThreadTableViewController>());
    // The subject is plain text, so its values go in unescaped, unlike those of the body.
    mail->setSubject(fill(localizedString("Shared post from '%@' by %@ from thread '%@'"), {forumName, poster, threadTitle_}));
    // The values must stay in the order of the six placeholders. The quote is escaped first and
    // only then gets its line breaks; the other way round the "<br/>" tags would be escaped too
    // and show as text.
    mail->setMessageBody(
        fill(localizedString("Shared post from '%@' by %@ from thread '<a href=\"%@\">%@</a>':<br/><br/>%@<br/><br/>"
                             "Shared via %@.<br/>"),
             {html(forumName), html(poster), html(link), html(threadTitle_), replaceAll(html(quote), "\n", "<br/>"),
              signature}),
        true);
    presentModalViewController(mail, true);
}

void ThreadTableViewController::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController&,
                                                                              MFMailComposeResult,
                                                                              const std::optional<Error>&) {
    // Closes the sheet whatever the result, so a sent, a cancelled and a failed mail end alike.
    dismissModalViewControllerAnimated(true);
}

void ThreadTableViewController::shareSocialNet(const Value& post) {
    DataManager& dm = data();
    std::string link;
    // XEN posts bring their own link, while the others have one generated. The thread ID comes
    // from the post passed in, not from the screen.
    if (dm.isXEN()) link = post["post_link"].stringValue();
    else if (dm.isMYBB() || dm.isIPB()) link = dm.generatePostURL(shareID_, post["thread_id"].integerValue());
    else link = dm.generatePostURL(shareID_);
    Dictionary params{{"client_id", dm.socialNetApplicationID()},
                      {"link", link},
                      {"name", threadTitle_},
                      {"caption", fill(localizedString("Posted by %@"), {post["username"].stringValue()})},
                      {"description", replaceAll(post["html"].stringValue(), "\n", "<br/>")}};
    // Added only when the post has an image, so the dialog is never given an empty picture
    // address.
    if (!post["image"].stringValue().empty()) params.set("picture", post["image"].stringValue());
    // Checked again here because the session may have gone since the sheet offered this choice.
    const Ref<SocialNetSession>& session = dm.socialNet();
    if (!session) {
        zlog("thread: no social-network session to share in");
        return;
    }
    Error error("", 0);
    // The dialog is called by name with this screen as its delegate. A call that fails shows up
    // only as an error code, which is logged; the user sees no message from here.
    ClassRegistry::shared().perform(session, "SocialNet", "dialog:andParams:andDelegate:",
                                    {Value("feed"), Value(std::move(params)), self<Object>()}, &error);
    if (error.code() != 0) zlog("thread: no feed dialog to share in: %s", error.localizedDescription().c_str());
}

} // namespace zd
