/*
 * Fills the profile screen's details segment: groups of facts about a member, then a section of
 * actions. updateTableWithData() turns groups_ and the state of the forum and login into rows; an
 * action row carries a word in place of an address, which the table delegate passes to
 * performAction(). Messages and the logout go out through requests_ and come back in
 * addonReplySucceeded() or addonReplyRefused(), told apart by their mode. A missing userID_ means
 * the person's own profile, which decides the rows offered and the search sent.
 */
#include "screens/profile/ProfileProfileViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "lattice/compose/LTMessageController.h"
#include "lattice/compose/LTMessageField.h"
#include "lattice/navigator/LTBaseNavigationController.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/tables/LTTableItem.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITextField.h"
#include "screens/account/KeychainNotices.h"
#include "screens/common/LeaveForum.h"
#include "screens/common/ScreenRotation.h"
#include "screens/profile/ProfileViewController.h"

#include <array>

namespace zd {

namespace {

DataManager& dataManager() { return *DataManager::sharedDataManager(); }

// The same words appear in updateTableWithData() and performAction(). A new action needs all three
// places: missing here, its word would go on to the base class's shouldOpenURL() as if it were an
// address.
constexpr std::array<const char*, 5> ActionWords = {"showthreads", "showposts", "sendmessage", "banuser", "logout"};

} // namespace

// ---- Delegate

std::optional<CGFloat> ProfileProfileTableDelegate::tableViewHeightForHeaderInSection(UITableView&, long) { return 30; }

Ref<UIView> ProfileProfileTableDelegate::tableViewViewForHeaderInSection(UITableView& tableView, long section) {
    const CGFloat width = LTScreenBounds().size.width;
    auto container = make<UIView>(CGRectMake(0, 0, width - 10, 30));
    container->setBackgroundColor(UIColor::clearColor());
    auto label = make<UILabel>(CGRectMake(LTIsPad() ? 50 : 15, 0, width - 20, 30));
    // The screen or its data source may be gone; the header is then made without a title.
    Ref<LTTableViewController> screen = controller();
    if (screen && screen->dataSource()) label->setText(screen->dataSource()->tableViewTitleForHeaderInSection(tableView, section));
    label->setFont(UIFont::boldSystemFontOfSize(16));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setShadowColor(UIColor::blackColor()->colorWithAlphaComponent(0.35));
    label->setShadowOffset(CGSizeMake(2, 2));
    container->addSubview(label);
    return container;
}

void ProfileProfileTableDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<LTTableViewController> screen = controller();
    Ref<Object> object =
        screen && screen->dataSource() ? screen->dataSource()->tableViewObjectForRowAtIndexPath(tableView, indexPath) : nullptr;
    if (auto button = std::dynamic_pointer_cast<LTTableButton>(object)) {
        tableView.deselectRowAtIndexPath(indexPath, true);
        if (auto details = std::dynamic_pointer_cast<ProfileProfileViewController>(screen))
            details->performAction(button->URL());
    }
    // Runs for buttons as well, after their action. shouldOpenURL() turns the action words down,
    // so they are not taken for addresses.
    LTTableViewVarHeightDelegate::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
}

// ---- Screen

ProfileProfileViewController::ProfileProfileViewController() : LTTableViewController(UITableViewStyleGrouped) {
    requests_ = make<ZDAddonRequests>(*this);
    setVariableHeightRows(true);
    setTitle(localizedString("Profile"));
}

// Requests report back to this object, so none may outlive it.
ProfileProfileViewController::~ProfileProfileViewController() { requests_->dropAll(); }

namespace {

// A profile's value as the forum wrote it, or a number as every number is
// shown.
std::string shownValue(const Value& value) {
    // Numbers go through one formatter, with 0 for one that can't be read; text such as "12" is
    // left as the forum wrote it.
    if (value.isInteger() || value.isDecimal()) return reply::numberText(reply::number(value).value_or(0));
    return value.stringValue();
}

} // namespace

// Gives the groups in one shape whatever the forum sends. Where the feature is supported they come
// ready-made in "groups"; elsewhere a single group "about" is put together from flat fields. With
// posts as the one known field, the result is one group holding one row, "Posts".
Value ProfileProfileViewController::profileGroups(const Value& data) {
    if (dataManager().featureSupported("1.7.0", "1.3.0", "1.1.0", "1.1.0", "1.0.0"))
        return reply::rows(data["groups"]);
    Array values;
    if (data.contains("posts"))
        values.push_back(Dictionary{{"name", localizedString("Posts")}, {"value", reply::countText(reply::count(data["posts"]))}});
    if (std::string joined = reply::dateText(data["joindate"]); !joined.empty())
        values.push_back(Dictionary{{"name", localizedString("Join Date")}, {"value", std::move(joined)}});
    // Both halves are required, since they share a row: the texts "12" and "100%" show as "12,
    // 100%".
    if (data.contains("itrader_score") && data.contains("itrader_percent"))
        values.push_back(Dictionary{{"name", localizedString("Trader Rating")},
                                    {"value", shownValue(data["itrader_score"]) + ", " + shownValue(data["itrader_percent"])}});
    // No facts gives no groups, so the table doesn't get an "about" heading with nothing under it.
    if (values.empty()) return Array();
    return Array{Dictionary{{"name", "about"}, {"values", std::move(values)}}};
}

// lists and titles run in step: the title at an index names the rows at that index, so each push
// to one needs a push to the other. The actions are added last and so stand below the groups.
void ProfileProfileViewController::updateTableWithData() {
    DataManager& data = dataManager();
    std::vector<LTSectionedDataSource::Rows> lists;
    std::vector<std::string> titles;
    if (groups_.isArray()) {
        for (const Value& group : groups_.array()) {
            LTSectionedDataSource::Rows rows;
            for (const Value& entry : reply::rows(group["values"]))
                rows.push_back(LTTableCaptionItem::itemWithTextCaption(shownValue(entry["value"]), entry["name"].stringValue()));
            titles.push_back(localizedString(group["name"].stringValue()));
            lists.push_back(std::move(rows));
        }
    }

    const bool own = !userID_;
    LTSectionedDataSource::Rows actions;
    auto button = [&](const char* text, const char* action) {
        actions.push_back(LTTableTextItem::itemWithText<LTTableButton>(localizedString(text), action));
    };
    // showSearch() sends phpBB no "starteronly", so a row for started threads alone is not offered
    // there.
    if (!data.isPHPBB() && (data.isVB() || data.isXEN() || data.isMYBB() || data.isIPB()))
        button(own ? "Show All Threads You Started" : "Show All Threads Started By This User", "showthreads");
    button(own ? "Show All Your Posts" : "Show All Posts By This User", "showposts");
    // Messages need a login and another person, so the own profile has no such row.
    if (!own && data.loggedIn()) button(data.isXEN() ? "Start a Conversation" : "Send a Private Message", "sendmessage");
    if (!own && canBan_) button("Ban User", "banuser");
    if (own && data.loggedIn()) button("Logout", "logout");
    titles.push_back(localizedString("Actions"));
    lists.push_back(std::move(actions));

    setDataSource(make<ProfileProfileTableDataSource>(std::move(lists), std::move(titles)));
    // Before the view is loaded there is nothing to redraw, and tableView() is left alone.
    if (isViewLoaded()) tableView()->reloadData();
}

// The button goes on the enclosing profile screen's navigation item, not this one's, and replaces
// what was there. viewWillAppear() calls this so that Refresh is put back whenever this segment
// appears.
void ProfileProfileViewController::updateButtons() {
    Ref<ProfileViewController> profile = profileViewController();
    if (!profile) return;
    profile->navigationItem()->setRightBarButtonItem(
        make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(profile, &ProfileViewController::reloadPressed)), true);
}

bool ProfileProfileViewController::performAction(const std::string& action) {
    if (action == "showthreads") doShowAllThreads();
    else if (action == "showposts") doShowAllPosts();
    else if (action == "sendmessage") doSendPM();
    else if (action == "banuser") doBan();
    else if (action == "logout") doLogout();
    else return false;
    return true;
}

bool ProfileProfileViewController::shouldOpenURL(const std::string& URL) {
    // The action rows carry words, not addresses.
    for (const char* word : ActionWords)
        if (URL == word) return false;
    return LTTableViewController::shouldOpenURL(URL);
}

// ---- Actions

void ProfileProfileViewController::doShowAllThreads() { showSearch(false); }
void ProfileProfileViewController::doShowAllPosts() { showSearch(true); }

// One search serves both rows. For threads of user 42 it sends cmd=search_finduser, starteronly=1,
// showposts=0 and userid=42; for posts the two flags swap. phpBB gets cmd=search and no
// "starteronly". On the own profile "userid" is left out.
void ProfileProfileViewController::showSearch(bool posts) {
    Dictionary query;
    if (dataManager().isPHPBB()) {
        query.set("cmd", "search");
    } else {
        query.set("cmd", "search_finduser");
        query.set("starteronly", posts ? 0 : 1);
    }
    if (userID_) query.set("userid", *userID_);
    query.set("showposts", posts ? 1 : 0);
    if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator())
        navigator->openURLAction(
            LTURLAction::actionWithURLPath("zd://forumTableView/searchresults")->applyQuery(query)->applyAnimated(true));
}

void ProfileProfileViewController::doSendPM() {
    Ref<ProfileViewController> profile = profileViewController();
    if (!profile) return;
    messageController_ = make<LTMessageController>();
    messageController_->setDelegate(weakSelf<ProfileProfileViewController>());
    auto to = make<LTMessageTextField>(localizedString("To"), true);
    to->setText(username_);
    // The order matters: composeControllerDidSendFields() reads the recipients from index 0 and
    // the title from index 1. The message text, read from index 2, is not among the fields set
    // here.
    messageController_->setFields({to, make<LTMessageSubjectField>(localizedString("Subject"), true)});
    // Called for its effect: the controller's view has to be built before a field's view can be
    // looked up.
    messageController_->view();
    if (auto field = std::dynamic_pointer_cast<UITextField>(messageController_->viewForFieldAtIndex(0))) {
        field->setPlaceholder(localizedString("Separate recipients with ;"));
        field->setText(username_);
    }
    auto navigation = make<LTBaseNavigationController>();
    navigation->pushViewController(messageController_, false);
    profile->presentModalViewController(navigation, true);
}

void ProfileProfileViewController::composeControllerDidSendFields(LTMessageController& controller,
                                                                  const std::vector<Ref<LTMessageField>>& fields) {
    // A field that is absent or of another type counts as empty text, so a short list is not read
    // past its end.
    auto text = [&](size_t index) {
        auto field = index < fields.size() ? std::dynamic_pointer_cast<LTMessageTextField>(fields[index]) : nullptr;
        return field ? field->text() : std::string();
    };
    // Off while the message is under way, against a second tap; addonReplyRefused() switches it
    // back on.
    if (const Ref<UIBarButtonItem>& send = controller.navigationItem()->rightBarButtonItem()) send->setEnabled(false);
    DataManager& data = dataManager();
    // A message sent again by itself could arrive twice: the composer stays
    // open after a failure so the person can send it again.
    requests_->send(SendMessage, data.isXEN() || data.isIPB() ? "start_conversation" : "send_pm",
                    {{"recipients", text(0)}, {"title", text(1)}, {"message", text(2)}});
}

// With the composer let go, a refusal that arrives later finds no screen to update.
void ProfileProfileViewController::composeControllerWillCancel(LTMessageController&) { messageController_.reset(); }

// The moderation screen is found by name through the class registry, so this code does not depend
// on its type. A step that fails there is logged and ends the method before anything is pushed.
void ProfileProfileViewController::doBan() {
    Ref<ProfileViewController> profile = profileViewController();
    Ref<UINavigationController> navigation = profile ? profile->navigationController() : nullptr;
    ClassRegistry& registry = ClassRegistry::shared();
    if (!registry.hasClass("ModerationViewController")) {
        zlog("profile: no moderation screen is built in, so no ban");
        return;
    }
    Error error("", 0);
    Ref<Object> screen = registry.create("ModerationViewController", "init", {}, &error);
    auto controller = std::dynamic_pointer_cast<UIViewController>(screen);
    if (!controller) {
        zlog("profile: the moderation screen could not be made: %s", error.localizedDescription().c_str());
        return;
    }
    Value userID = userID_ ? Value(*userID_) : Value();
    registry.perform(screen, "ModerationViewController", "setModerationMode:", {Value(BanUserMode)}, &error);
    // The second call is made only if the first left no error, so one check below covers both and
    // the log shows the error that came first.
    if (error.code() == 0)
        registry.perform(screen, "ModerationViewController", "setData:",
                         {Value(Dictionary{{"userid", userID}, {"username", username_}})}, &error);
    if (error.code() != 0) {
        zlog("profile: the moderation screen did not take the ban: %s", error.localizedDescription().c_str());
        return;
    }
    if (navigation) navigation->pushViewController(controller, true);
}

void ProfileProfileViewController::doLogout() {
    auto alert = make<UIAlertView>("", localizedString("Are you sure you wish to logout?"),
                                   weakSelf<ProfileProfileViewController>(), localizedString("Yes"),
                                   std::vector<std::string>{localizedString("No")});
    // "Yes" comes first and so has index 0, the index marked destructive here and looked for in
    // alertViewClickedButtonAtIndex().
    alert->setDestructiveButtonIndex(0);
    alert->setTag(LogoutAlertTag);
    alert->show();
}

void ProfileProfileViewController::alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) {
    // Another button, or an alert with another tag, leaves the login as it is.
    if (alertView.tag() != LogoutAlertTag || buttonIndex != 0) return;
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(Logout, "logout");
    if (!request) return;
    DataManager& data = dataManager();
    if (data.tryingToUsePush()) request->setPostValue(data.pushUserName(), "zd_username");
    requests_->start(request);
}

// ---- Replies

void ProfileProfileViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    case SendMessage:
        // Dismissed through the profile screen because that is what presented the composer in
        // doSendPM().
        if (Ref<ProfileViewController> profile = profileViewController()) profile->dismissModalViewControllerAnimated(true);
        messageController_.reset();
        break;
    case Logout: loggedOut(reply.data()["requires_authentication"].boolValue()); break;
    default: break;
    }
}

bool ProfileProfileViewController::addonReplyRefused(ZDFormDataRequest& request, const AddonReply&) {
    // The message can be mended and sent again.
    if (request.mode() == SendMessage && messageController_) {
        // The composer is still held at this point, since a refusal does not let go of it as
        // success or cancelling does.
        messageController_->showActivityView(false);
        if (const Ref<UIBarButtonItem>& send = messageController_->navigationItem()->rightBarButtonItem()) send->setEnabled(true);
    }
    return false;
}

void ProfileProfileViewController::addonShowLoading(bool show) { showLoading(show); }

// Order counts here: the login state and the stored credentials go first, so screens that refresh
// on the notifications below find the person logged out. When the forum requires authentication it
// is left at once and no refresh is posted.
void ProfileProfileViewController::loggedOut(bool requiresAuthentication) {
    DataManager& data = dataManager();
    data.setLoggedIn(false);
    // Logged out all the same; a keyring that keeps the login is told.
    data.clearCredentialsForCurrentForum(tellWhatTheLogoutLeft);
    Ref<ProfileViewController> profile = profileViewController();
    if (requiresAuthentication) {
        leaveForum();
        return;
    }
    // The tab bar is looked up first: "refreshProfile" rebuilds the profile
    // screen and lets this one go.
    Ref<UITabBarController> tabs = profile ? profile->tabBarController() : nullptr;
    // Keeps this object alive until the method returns, as a notification may release the last
    // other reference to it.
    Ref<ProfileProfileViewController> keep = self<ProfileProfileViewController>();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : {"refreshCurrentMenuTabs", "refreshForumList", "refreshPMs", "refreshProfile", "refreshSubs",
                             "refreshThread"})
        center.post(name);
    if (tabs) tabs->setSelectedIndex(0);
}

// ---- Screen

Ref<LTTableViewDelegate> ProfileProfileViewController::createDelegate() {
    return make<ProfileProfileTableDelegate>(self<LTTableViewController>());
}

void ProfileProfileViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    tableView()->setBackgroundColor(UIColor::darkGrayColor());
}

void ProfileProfileViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    updateButtons();
}

void ProfileProfileViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    // Section headers take their width from the screen bounds when made, so a turn needs them made
    // again.
    tableView()->reloadData();
}

bool ProfileProfileViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

} // namespace zd
