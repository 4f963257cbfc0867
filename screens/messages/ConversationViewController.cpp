/*
 * Runs the conversation list: it asks the forum's add-on for one page at a time, turns the reply
 * into table rows, and lets the user start, leave or refresh conversations. Requests go out
 * through one request helper and come back to the reply handlers, which tell them apart by the
 * request's mode. A list reply fills the stored rows and total, and from these and the current
 * page the pager and the table are built. Choices that need an alert are parked in members until
 * the button handler, switching on the alert's tag, picks them up.
 */
#include "screens/messages/ConversationViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/compose/LTMessageController.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/tables/LTListDataSource.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/LeaveForum.h"
#include "screens/common/PageArithmetic.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/messages/MessageListDataSource.h"
#include "screens/messages/MessageListDelegate.h"
#include "screens/messages/MessageListParts.h"
#include "screens/thread/PageTabStrip.h"

namespace zd {
namespace {

DataManager& data() { return *DataManager::sharedDataManager(); }

constexpr const char* RefreshPMsNotification = "refreshPMs";
constexpr const char* ReloadPMsNotification = "reloadPMs";
constexpr CGFloat kBarHeight = 40;

// Keeps a missing value apart from an empty string, so a row can be told that it has no title or
// preview at all.
std::optional<std::string> optionalText(const Value& value) {
    if (value.isNull()) return std::nullopt;
    return std::string(value.stringValue());
}

} // namespace

ConversationViewController::ConversationViewController() : requests_(make<ZDAddonRequests>(*this)) {
    setVariableHeightRows(true);
    setTabBarItem(make<UITabBarItem>(localizedString("Conversations"), UIImage::imageNamed("tabEnvelope.png"), 0));
    navigationItem()->setTitle(localizedString("Conversations"));
    // Both handlers capture a bare this, so the registrations must not outlive the screen; the
    // returned observers are kept as members for that reason. The two notifications differ in
    // timing: refreshPMs only marks the list for its next appearance, while reloadPMs fetches at
    // once.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    refreshObserver_ = center.observe(RefreshPMsNotification, [this](const Notification&) { refreshConversations(); });
    reloadObserver_ = center.observe(ReloadPMsNotification, [this](const Notification&) { reloadPressed(); });
}

ConversationViewController::~ConversationViewController() {
    // A menu may still be open when the screen goes. Clearing its delegate keeps a late button
    // press from reaching a destroyed object.
    if (sheet_) sheet_->setDelegate({});
}

// The same figure goes out as the request's page size and is used to count pages. If the two
// differed, the pager would offer pages that do not match what the server sends.
int ConversationViewController::perFetch() {
    return messages::pageSize(data().pThreadsPerFetch(), kDefaultPerFetch);
}

long ConversationViewController::pageCount() const {
    return messages::pageCount(static_cast<long>(totalConvs_), perFetch());
}

Ref<LTTableViewDelegate> ConversationViewController::createDelegate() {
    // The hooks hold the screen weakly, so they do not keep it alive, and each one locks the
    // pointer before use. Once the screen is gone, loading reads as false and the other two do
    // nothing.
    Weak<ConversationViewController> weak = weakSelf<ConversationViewController>();
    MessageListDelegate::Hooks hooks{[weak] {
                                         auto screen = weak.lock();
                                         return screen && screen->isLoading();
                                     },
                                     [weak] {
                                         if (auto screen = weak.lock()) screen->reloadPressed();
                                     }};
    return make<ConversationTableDelegate>(self<ConversationViewController>(), std::move(hooks),
                                           [weak](ThreadSummaryTableItem& row) {
                                               if (auto screen = weak.lock())
                                                   screen->setTappedItem(row.self<ThreadSummaryTableItem>());
                                           });
}

void ConversationViewController::showLoading(bool show) { setLoadingView(show ? messages::loadingLabel() : nullptr); }

void ConversationViewController::addonShowLoading(bool show) { showLoading(show); }

// ---- Loading

void ConversationViewController::initialLoad() {
    const Ref<UINavigationItem>& item = navigationItem();
    // Without a login nothing is requested. The bar buttons are taken away and an empty data
    // source is set, so rows loaded under an earlier login do not stay behind the notice.
    if (!data().loggedIn()) {
        messages::showNotice(*view(), *tableView(), kNoticeTag,
                             localizedString("You must be logged in to view your conversations."));
        item->setRightBarButtonItem(nullptr);
        item->setLeftBarButtonItem(nullptr);
        setDataSource(make<LTListDataSource>(std::vector<Ref<Object>>{}));
        tableView()->reloadData();
        return;
    }
    auto me = self<ConversationViewController>();
    messages::hideNotice(*view(), *tableView(), kNoticeTag);
    // Every full load starts again at page one, including the one made when a marked screen
    // reappears. A plain reload keeps the current page.
    currentPage_ = 1;
    item->setRightBarButtonItem(make<UIBarButtonItem>(UIBarButtonSystemItemAction,
                                                      UIAction(me, &ConversationViewController::multiButtonPressed)));
    if (!zdIsBranded)
        item->setLeftBarButtonItem(make<UIBarButtonItem>(localizedString("Exit"), UIBarButtonItemStyleBordered,
                                                         UIAction(me, &ConversationViewController::exitPressed)));
    // This method can run again when the screen reappears, so the strip is made once and then
    // reused. It is put in the table header only when a reply needs more than one page.
    if (!pageTabStrip_) {
        pageTabStrip_ = make<PageTabStrip>(me);
        pageTabStrip_->setFrame(CGRectMake(0, 0, LTScreenBounds().size.width, kBarHeight));
        pageTabStrip_->setPageDelegate(me);
    }
    loadPage();
}

// Sends whatever page is current, so callers change the page number first. The answer arrives
// later in the success handler under the same mode.
void ConversationViewController::loadPage() {
    requests_->send(LoadConversations, "get_conversations",
                    {{"page", std::to_string(currentPage_)},
                     {"perpage", std::to_string(perFetch())},
                     {"previewtype", std::to_string(data().pPreviewType())}},
                    {.showLoading = true});
}

void ConversationViewController::reloadPressed() {
    if (!data().loggedIn()) return;
    // Fetching now settles any waiting refresh; with the mark left set, the next appearance would
    // load the list a second time.
    reloadOnAppear_ = false;
    loadPage();
}

// Loads nothing itself: it empties the tab's badge and leaves the fetch to the next time the
// screen appears.
void ConversationViewController::refreshConversations() {
    tabBarItem()->setBadgeValue("");
    reloadOnAppear_ = true;
}

void ConversationViewController::loadPreviousPage() {
    // The current page, the step and the page count go to the helper, and a request is sent only
    // if it reports that the page was turned.
    if (messages::turnPage(currentPage_, -1, pageCount())) loadPage();
}

void ConversationViewController::loadNextPage() {
    if (messages::turnPage(currentPage_, +1, pageCount())) loadPage();
}

void ConversationViewController::pageChanged(PageTabStrip&, long page) {
    currentPage_ = static_cast<int>(page);
    loadPage();
}

void ConversationViewController::readList(const Value& reply) {
    canStart_ = reply["canstart"].boolValue();
    convData_ = reply::rows(reply["conversations"]);
    // The total is worked out from both the server's figure and the number of rows received. It
    // must be set before the lines below, since the pager and the page count in the table both
    // depend on it.
    totalConvs_ = paging::totalHolding(reply::count(reply["total_conversations"]),
                                       static_cast<std::int64_t>(convData_.size()));
    // A fresh header is made for each reply, so when one page is enough the empty view replaces an
    // earlier strip. With 20 per page, 20 conversations show no strip and 21 do.
    auto header = make<UIView>();
    if (perFetch() < totalConvs_ && pageTabStrip_) {
        pageTabStrip_->buildPager(static_cast<long>(totalConvs_), perFetch(), currentPage_);
        pageTabStrip_->setFrame(CGRectMake(0, 0, LTScreenBounds().size.width, kBarHeight));
        header->addSubview(pageTabStrip_);
        header->setFrame(CGRectMake(0, 0, LTScreenBounds().size.width, kBarHeight));
    }
    tableView()->setTableHeaderView(header);
    // Goes back to the top, as otherwise a newly loaded page would open at the place where the
    // last one was scrolled to.
    tableView()->setContentOffset(CGPointMake(0, 0), false);
    updateTableWithData();
}

void ConversationViewController::updateTableWithData() {
    auto me = self<ConversationViewController>();
    Weak<ConversationViewController> weak = me;
    // The data source keeps this callback, and the screen keeps the data source. A strong pointer
    // here would close the circle and neither would be freed.
    auto deleteRow = [weak](std::int32_t id) {
        if (auto screen = weak.lock()) screen->deleteConversation(id);
    };
    LTSectionedDataSource::Rows rows;
    for (const Value& conversation : convData_) {
        std::string URL = "zd://threadTableView/" + messages::escaped(conversation["conversation_id"].stringValue()) +
                          "?title=" + messages::escaped(conversation["title"].stringValue()) + "&conversation=true";
        auto item = ThreadSummaryTableItem::itemWithText(
            optionalText(conversation["title"]), optionalText(conversation["preview"]),
            std::string(conversation["username"].stringValue()),
            reply::dateText(conversation["lastmessagetime"]),
            static_cast<std::int32_t>(reply::count(conversation["new_posts"])), false, std::move(URL));
        item->setThreadAvatar(std::string(conversation["avatarurl"].stringValue()));
        item->setThreadID(static_cast<std::int32_t>(conversation["conversation_id"].integerValue()));
        // The count is set only when the reply carries one, so a missing figure is not presented
        // as a count of zero read from the server.
        if (conversation.contains("total_messages"))
            item->setThreadPosts(DataManager::parsePosts(reply::count(conversation["total_messages"])));
        rows.push_back(item);
    }
    // The paging row is added last, after the conversations and in the same section. An empty list
    // gets none, so the table then has no rows at all.
    if (!rows.empty()) {
        const long pages = pageCount();
        rows.push_back(messages::pagingRow(
            currentPage_, pages, UIAction(me, &ConversationViewController::loadPreviousPage),
            UIAction(me, &ConversationViewController::loadNextPage),
            messages::pageCaption(currentPage_, pages, static_cast<long>(totalConvs_), "__ZD_CONVERSATION",
                                  "__ZD_CONVERSATIONS", "")));
    }
    setDataSource(make<ConversationTableDataSource>(deleteRow, std::vector<LTSectionedDataSource::Rows>{std::move(rows)},
                                                    std::vector<std::string>{""}));
}

// ---- Leaving

void ConversationViewController::deleteConversation(std::int32_t conversationID) {
    // What leaving means depends on the forum software. XEN has two ways to leave, so the ID is
    // parked and the user is asked; IPB has one and the request goes out at once; on other kinds
    // the call does nothing.
    DataManager& dm = data();
    if (dm.isXEN()) {
        conversationIDToDelete_ = conversationID;
        auto alert = make<UIAlertView>(
            localizedString("Leave Conversation"),
            localizedString("Do you want to accept future messages in this conversation if they are sent or completely "
                            "remove this conversation forever?"),
            weakSelf<ConversationViewController>(), localizedString("Cancel"),
            std::vector<std::string>{localizedString("Accept Messages"), localizedString("Remove Forever")});
        // Either answer leaves the conversation: Return takes neither.
        alert->setDestructiveButtonIndex(2);
        // The screen is the delegate of several alerts, and the tag is how the button handler
        // knows which one was answered.
        alert->setTag(LeaveAlert);
        alert->show();
    } else if (dm.isIPB()) {
        leave(conversationID, std::nullopt);
    }
}

// The delete type is sent only if the caller gives one: XEN passes the user's choice, IPB passes
// none and the field is left out.
void ConversationViewController::leave(std::int32_t conversationID, std::optional<std::string> deleteType) {
    if (deleteType)
        requests_->send(LeaveConversation, "leave_conversation",
                        {{"conversationid", std::to_string(conversationID)}, {"delete_type", *deleteType}},
                        {.showLoading = true});
    else
        requests_->send(LeaveConversation, "leave_conversation", {{"conversationid", std::to_string(conversationID)}},
                        {.showLoading = true});
}

// ---- Replies

void ConversationViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    case LoadConversations: readList(reply.data()); break;
    case LeaveConversation:
        // The list still holds the conversation just left. If it was the only one on page 3, that
        // page no longer exists, so page 2 is loaded instead; on page 1 the number stays.
        if (convData_.size() == 1 && currentPage_ > 1) --currentPage_;
        reloadPressed();
        break;
    case StartConversation:
        // Text and draft are given up only here, once the server has accepted the conversation.
        // After a refusal or failure the composer and its contents remain.
        savedFields_.clear();
        if (composer_) {
            composer_->discardDraft();
            dismissModalViewControllerAnimated(true);
        }
        composer_ = nullptr;
        reloadPressed();
        break;
    default: break;
    }
}

bool ConversationViewController::addonReplyRefused(ZDFormDataRequest&, const AddonReply& reply) {
    // A refusal still tells of the unread counts; its message shows as usual.
    Value counts = reply.counts();
    // The counts are posted only if there are some, so an empty set does not overwrite what
    // listeners already show. Returning false leaves the refusal's message to the usual handling.
    if (counts.isDictionary() && !counts.dictionary().empty())
        NotificationCenter::defaultCenter().post("setCounts", nullptr, std::move(counts));
    return false;
}

void ConversationViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // The composer is still open under the alert, so its busy display is ended to let the user
    // change the text and send again.
    if (request.mode() == StartConversation && composer_) composer_->showActivityView(false);
}

bool ConversationViewController::addonRequestFailed(ZDFormDataRequest& request) {
    // Failed loads and leaves are left to the default handling. Only a failed start gets its own
    // question, because repeating it blindly could create the conversation twice.
    if (request.mode() != StartConversation) return false;
    // The conversation may have been started: it goes again only when asked.
    if (composer_) composer_->showActivityView(false);
    failedSend_.show(request, weakSelf<ConversationViewController>());
    return true;
}

void ConversationViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) {
    switch (alert.tag()) {
    case LeaveAlert:
        // Button 0 is Cancel and sends nothing. Button 1, Accept Messages, sends delete, and
        // button 2, Remove Forever, sends delete_ignore.
        if (buttonIndex == 1) leave(conversationIDToDelete_, "delete");
        else if (buttonIndex == 2) leave(conversationIDToDelete_, "delete_ignore");
        break;
    case StartAlert:
        // The fields are those saved when the question was put. On Cancel nothing is sent and the
        // composer only stops looking busy, so the user can go on editing.
        if (buttonIndex == 1) sendMessage(savedFields_, "invitation");
        else if (buttonIndex == 2) sendMessage(savedFields_, "copy");
        else if (composer_) composer_->showActivityView(false);
        break;
    case RetryAlert: {
        // A null result means there is nothing to send again. Otherwise the same request object is
        // restarted with its values as they were, and the composer looks busy once more.
        Ref<ZDFormDataRequest> again = failedSend_.answer(buttonIndex);
        if (!again) break;
        if (composer_) composer_->showActivityView(true);
        requests_->start(again);
        break;
    }
    default: break;
    }
}

// ---- Menu and composer

void ConversationViewController::setBarButtonsEnabled(bool enabled) {
    // Either button can be absent: branded builds set no Exit button, and a logged-out screen has
    // neither.
    if (const auto& left = navigationItem()->leftBarButtonItem()) left->setEnabled(enabled);
    if (const auto& right = navigationItem()->rightBarButtonItem()) right->setEnabled(enabled);
}

void ConversationViewController::multiButtonPressed() {
    // The bar is locked while the menu is open so that a second menu cannot be opened over it. The
    // menu's click handler undoes this, along with the hidden back button.
    setBarButtonsEnabled(false);
    navigationItem()->setHidesBackButton(true, true);
    std::vector<std::string> titles;
    // Some entries depend on the build and on whether the last list reply allowed starting.
    // Refresh Page may thus be button 0 or 1, which is why the click handler compares titles and
    // not indexes.
    if (!zdF && canStart_) titles.push_back(localizedString("Start Conversation"));
    titles.push_back(localizedString("Refresh Page"));
    if (!zdIsBranded) titles.push_back(localizedString("Home"));
    sheet_ = make<UIActionSheet>("", self<ConversationViewController>(), localizedString("Cancel"), "", titles);
    // On an iPad the menu is attached to its bar button. On a phone it is shown in the tab bar
    // controller's view where there is one, so that the tab bar does not cover its lower buttons.
    if (LTIsPad() && navigationItem()->rightBarButtonItem())
        sheet_->showFromBarButtonItem(navigationItem()->rightBarButtonItem(), true);
    else if (Ref<UITabBarController> tabs = tabBarController())
        sheet_->showInView(tabs->view());
    else
        sheet_->showInView(view());
}

void ConversationViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    // The bar is restored before the index is looked at, so it comes back even when the menu
    // closes without a choice. A negative index stands for no button, and Cancel matches none of
    // the titles below.
    setBarButtonsEnabled(true);
    navigationItem()->setHidesBackButton(false, true);
    sheet_ = nullptr;
    if (buttonIndex < 0) return;
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    if (title == localizedString("Refresh Page")) reloadPressed();
    else if (title == localizedString("Start Conversation")) newConversation();
    else if (title == localizedString("Home")) exitPressed();
}

void ConversationViewController::exitPressed() { leaveForum(); }

void ConversationViewController::newConversation() {
    // A failed message from before and its saved fields are dropped first, so a late answer to an
    // old alert cannot send the earlier text from the new composer.
    failedSend_.forget();
    savedFields_.clear();
    composer_ = messages::presentComposer(*this, weakSelf<ConversationViewController>(),
                                    messages::draftKey("conversation new"));
}

void ConversationViewController::composeControllerDidSendFields(LTMessageController&,
                                                                const std::vector<Ref<LTMessageField>>& fields) {
    // Only IPB distinguishes invitation from copy, so other forums get no type. On IPB a single
    // name is sent as an invitation without asking, while a semicolon, as in "first;second", means
    // several recipients and brings up the question.
    if (!data().isIPB()) {
        sendMessage(fields, std::nullopt);
        return;
    }
    const std::string recipients = messages::fieldText(fields, 0);
    if (!recipients.empty() && recipients.find(';') == std::string::npos) {
        sendMessage(fields, "invitation");
        return;
    }
    // The alert is answered after this method has returned, so the fields are copied into a member
    // for the button handler to send.
    savedFields_ = fields;
    auto alert = make<UIAlertView>(
        localizedString("Start Conversation"),
        localizedString("Start as Invitation or Copy?  Invitation has all recipients in conversation, Copy sends a "
                        "separate conversation to each member."),
        weakSelf<ConversationViewController>(), localizedString("Cancel"),
        std::vector<std::string>{localizedString("Invitation"), localizedString("Copy")});
    alert->setTag(StartAlert);
    alert->show();
}

void ConversationViewController::sendMessage(const std::vector<Ref<LTMessageField>>& fields,
                                             std::optional<std::string> type) {
    // Fields are read by position: 0 recipients, 1 title, 2 message. Changing the order of the
    // composer's fields means changing these indexes, and the recipients index in the method
    // above.
    std::vector<NKFormValuePart> values{{"recipients", messages::fieldText(fields, 0)},
                                        {"title", messages::fieldText(fields, 1)},
                                        {"message", messages::fieldText(fields, 2)}};
    if (type) values.push_back({"type", *type});
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(StartConversation, "start_conversation");
    if (!request) return;
    // The request is filled in completely before it is started, and a retry later sends the same
    // object without adding the values again.
    for (const NKFormValuePart& value : values) request->setPostValue(value.value, value.key);
    requests_->start(request);
}

// ---- Screen

void ConversationViewController::loadView() {
    // The base class must run first, since the initial load uses both the view and its table. The
    // refresh mark is cleared so that the first appearance does not load the list again.
    LTTableViewController::loadView();
    reloadOnAppear_ = false;
    initialLoad();
}

void ConversationViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    // An empty footer stops the table from drawing separator lines for empty rows below the last
    // conversation.
    auto footer = make<UIView>();
    footer->setBackgroundColor(UIColor::clearColor());
    tableView()->setTableFooterView(footer);
}

void ConversationViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    tappedItem_.reset();
    if (reloadOnAppear_) {
        // The mark is cleared before the load, so a refresh notification that comes in afterwards
        // is kept for the next appearance.
        reloadOnAppear_ = false;
        initialLoad();
    }
    // Redraws the rows even when nothing was fetched.
    tableView()->reloadData();
}

void ConversationViewController::viewDidAppear(bool animated) {
    LTTableViewController::viewDidAppear(animated);
    layout();
}

CGRect ConversationViewController::rectForOverlayView() { return rectBelowTableHeader(); }

// The notice and the loading overlay are positioned by hand, so this has to run after each
// appearance and rotation. The overlay starts below the table header, which leaves the page strip
// uncovered.
void ConversationViewController::layout() {
    messages::placeNotice(*view(), kNoticeTag);
    if (const Ref<UIView>& overlay = tableOverlayView()) overlay->setFrame(rectForOverlayView());
}

bool ConversationViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // The user's portrait lock comes before the general rule and allows upright portrait only.
    if (data().pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsSupportedOrientation(orientation);
}

void ConversationViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    // The page strip spans the screen with as many pages as the new width
    // holds, as the private messages' strip does.
    if (pageTabStrip_) pageTabStrip_->pagerRotated();
    layout();
    // Row heights vary with the width available for their text, so the rows are measured again
    // once the new width is in place.
    tableView()->reloadData();
}

} // namespace zd
