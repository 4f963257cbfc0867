/*
 * Shows the private message folders of the current account, one page of one folder at a time.
 * Loading is a chain: initialLoad() asks for the folders, readFolders() stores them and calls
 * loadMessages(), and readMessages() builds the header and the rows. folderID_, currentPage_ and
 * perPage_ describe what to fetch, so tabs, pager and paging row change those first and then load.
 * Without a login or access to messages the same entry point shows a notice instead. Sending and
 * deleting run through the same request object, told apart by mode.
 */
#include "screens/messages/PMTableViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/compose/LTMessageController.h"
#include "lattice/controls/LTTabStrip.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/style/LTStyleSheet.h"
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
#include "screens/messages/MessageListParts.h"
#include "screens/messages/PMTabItem.h"
#include "screens/messages/MessageListDataSource.h"
#include "screens/messages/MessageListDelegate.h"
#include "screens/thread/PageTabStrip.h"

namespace zd {
namespace {

DataManager& data() { return *DataManager::sharedDataManager(); }

constexpr const char* RefreshPMsNotification = "refreshPMs";
constexpr const char* ReloadPMsNotification = "reloadPMs";
constexpr CGFloat kBarHeight = 40;

// Keeps a missing title or preview apart from an empty one, as the row takes both as optional.
std::optional<std::string> optionalText(const Value& value) {
    if (value.isNull()) return std::nullopt;
    return std::string(value.stringValue());
}

} // namespace

PMTableViewController::PMTableViewController() : requests_(make<ZDAddonRequests>(*this)) {
    setVariableHeightRows(true);
    perPage_ = messages::pageSize(data().pPostsPerPage(), kDefaultPerPage);
    setTabBarItem(make<UITabBarItem>(localizedString("Messages"), UIImage::imageNamed("tabEnvelope.png"), 0));
    navigationItem()->setTitle(localizedString("Private Messages"));
    setShowTableShadows(true);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The two notifications differ in when they act: the first only marks the list for its next
    // appearance, the second fetches at once. Both handlers capture a bare this, so their tokens
    // are kept in members.
    refreshObserver_ = center.observe(RefreshPMsNotification, [this](const Notification&) { refreshPMs(); });
    reloadObserver_ = center.observe(ReloadPMsNotification, [this](const Notification&) { reloadPressed(); });
}

PMTableViewController::~PMTableViewController() {
    // An action sheet still on display could outlast the screen, so it is told to stop calling
    // back.
    if (sheet_) sheet_->setDelegate({});
}

// Rounds up: 16 messages at 10 a page make 2 pages.
long PMTableViewController::pageCount() const { return messages::pageCount(static_cast<long>(totalPMs_), perPage_); }

Ref<LTTableViewDelegate> PMTableViewController::createDelegate() {
    // The hooks hold the screen weakly, so they do not keep it alive; once it is gone, the first
    // answers "not loading" and the second does nothing.
    Weak<PMTableViewController> weak = weakSelf<PMTableViewController>();
    MessageListDelegate::Hooks hooks{[weak] {
                                         auto screen = weak.lock();
                                         return screen && screen->isLoading();
                                     },
                                     [weak] {
                                         if (auto screen = weak.lock()) screen->reloadPressed();
                                     }};
    return make<PMTableDelegate>(self<PMTableViewController>(), std::move(hooks));
}

void PMTableViewController::showLoading(bool show) { setLoadingView(show ? messages::loadingLabel() : nullptr); }

void PMTableViewController::addonShowLoading(bool show) { showLoading(show); }

// ---- Loading

void PMTableViewController::initialLoad() {
    // Everything goes back to the first page of folder 0. Clearing folderBar_ matters most:
    // readMessages() builds the tabs only when there is no bar, so an old bar would go on showing
    // the previous folders.
    currentPage_ = 1;
    folderID_ = 0;
    folders_.clear();
    folderBar_ = nullptr;
    const Ref<UINavigationItem>& item = navigationItem();
    auto me = self<PMTableViewController>();
    if (data().loggedIn() && PMEnabled_) {
        // The notice may be up from an earlier call, before a login for instance, and it hides the
        // table.
        messages::hideNotice(*view(), *tableView(), kNoticeTag);
        if (zdF)
            item->setRightBarButtonItem(
                make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(me, &PMTableViewController::reloadPressed)));
        else
            item->setRightBarButtonItem(make<UIBarButtonItem>(
                UIBarButtonSystemItemAction, UIAction(me, &PMTableViewController::multiButtonPressed)));
        if (!zdIsBranded)
            item->setLeftBarButtonItem(make<UIBarButtonItem>(localizedString("Exit"), UIBarButtonItemStyleBordered,
                                                             UIAction(me, &PMTableViewController::exitPressed)));
        // The strip is made once and reused by later reloads; readMessages() decides whether it
        // shows. The branch for people without access drops it.
        if (!pageTabStrip_) {
            pageTabStrip_ = make<PageTabStrip>(me);
            pageTabStrip_->setFrame(CGRectMake(0, 0, LTScreenBounds().size.width, kBarHeight));
            pageTabStrip_->setPageDelegate(me);
        }
        // Only the folders are asked for here. The messages follow from readFolders(), because the
        // tabs must be known before the header is built.
        requests_->send(LoadFolders, "get_pm_folders", {}, {.showLoading = true});
        return;
    }
    const std::string notice = data().loggedIn() ? localizedString("You do not have access to private messaging.")
                                                 : localizedString("You must be logged in to use private messages.");
    messages::showNotice(*view(), *tableView(), kNoticeTag, notice);
    // Strip, header, buttons and rows are all cleared, so nothing of a list loaded earlier stays
    // reachable behind the notice.
    pageTabStrip_ = nullptr;
    tableView()->setTableHeaderView(nullptr);
    item->setRightBarButtonItem(nullptr);
    item->setLeftBarButtonItem(nullptr);
    setDataSource(make<LTListDataSource>(std::vector<Ref<Object>>{}));
    tableView()->reloadData();
}

void PMTableViewController::loadMessages() {
    // The request is built from the members alone, so a caller sets folder and page before
    // calling. Pages count from 1.
    requests_->send(LoadMessages, "get_pms",
                    {{"folderid", std::to_string(folderID_)},
                     {"perpage", std::to_string(perPage_)},
                     {"page", std::to_string(currentPage_)}},
                    {.showLoading = true});
}

void PMTableViewController::reloadPressed() {
    // The reload notification and the table delegate can call this while the notice is up, when
    // there is no list to fetch.
    if (!data().loggedIn() || !PMEnabled_) return;
    loadMessages();
}

void PMTableViewController::loadPreviousPage() {
    // At the first page turnPage() returns false and leaves currentPage_ alone, so no request goes
    // out; loadNextPage() does the same at the last page.
    if (messages::turnPage(currentPage_, -1, pageCount())) loadMessages();
}

void PMTableViewController::loadNextPage() {
    if (messages::turnPage(currentPage_, +1, pageCount())) loadMessages();
}

void PMTableViewController::pageChanged(PageTabStrip&, long page) {
    currentPage_ = static_cast<int>(page);
    loadMessages();
}

void PMTableViewController::tabBarTabSelected(LTTabBar& tabBar, long selectedIndex) {
    // The negative test comes first, because a cast of -1 to size_t would give a huge index.
    if (selectedIndex < 0 || static_cast<size_t>(selectedIndex) >= tabBar.tabItems().size()) return;
    auto tab = cast<PMTabItem>(tabBar.tabItems()[static_cast<size_t>(selectedIndex)]);
    if (!tab) return;
    folderID_ = tab->folder();
    // The page starts over because the chosen folder may have fewer pages than the one being left.
    currentPage_ = 1;
    loadMessages();
}

void PMTableViewController::refreshPMs() {
    // Fetches nothing now. viewWillAppear() wants both flags, so hasLoaded_ is set as well;
    // otherwise a list that never finished loading would skip the refresh.
    reloadOnAppear_ = true;
    hasLoaded_ = true;
}

void PMTableViewController::deletePM(std::int64_t pmID) {
    // A negative number is not taken as a message id, so no request is sent for it.
    if (pmID < 0) return;
    requests_->send(DeleteMessage, "delete_pm", {{"pm", std::to_string(pmID)}},
                    {.showLoading = true});
}

// ---- Replies

void PMTableViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    case LoadFolders: readFolders(reply.data()); break;
    case LoadMessages: readMessages(reply.data()); break;
    case SendMessage:
        // The list is not fetched again: a sent message is not in the inbox.
        if (composer_) {
            // The draft goes once the forum has taken the message; the failure handlers below
            // leave it in place.
            composer_->discardDraft();
            dismissModalViewControllerAnimated(true);
        }
        composer_ = nullptr;
        break;
    // After a deletion the same folder and page are fetched again, which also brings the total and
    // the page count up to date.
    case DeleteMessage: reloadPressed(); break;
    default: break;
    }
}

bool PMTableViewController::addonReplyRefused(ZDFormDataRequest&, const AddonReply& reply) {
    // Code 55 means the account may not use private messages. Clearing PMEnabled_ first makes
    // initialLoad() take its notice branch instead of asking for the folders again; true marks the
    // refusal as handled, so other codes keep the usual treatment.
    if (reply.code() != 55) return false;
    PMEnabled_ = false;
    initialLoad();
    return true;
}

void PMTableViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // The message was not accepted, so the composer is made usable again with its text still
    // there.
    if (request.mode() == SendMessage && composer_) composer_->showActivityView(false);
}

bool PMTableViewController::addonRequestFailed(ZDFormDataRequest& request) {
    // Failed loads and deletions are left to the requests object; only a sent message gets the
    // alert that offers another try.
    if (request.mode() != SendMessage) return false;
    // The message may have reached the forum: it is sent again only when
    // the person asks, and the draft stays until then.
    if (composer_) composer_->showActivityView(false);
    failedSend_.show(request, weakSelf<PMTableViewController>());
    return true;
}

void PMTableViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) {
    if (!failedSend_.isShownBy(alert)) return;
    // An empty answer means the person chose not to send again; the composer then stays open as it
    // is.
    Ref<ZDFormDataRequest> again = failedSend_.answer(buttonIndex);
    if (!again) return;
    if (composer_) composer_->showActivityView(true);
    // The same request is started again, so its mode and fields are those of the first try.
    requests_->start(again);
}

void PMTableViewController::readFolders(const Value& reply) {
    DataManager& dm = data();
    std::vector<Ref<PMTabItem>> folders;
    // The engines differ in which folders exist without being listed: vBulletin gets 0 and -1,
    // MyBB gets 1 and 2, and phpBB's inbox takes its name from entry "0" of the reply. The sent
    // ids -1 and 2 agree with messages::sentFolderID(), which later decides whose name a row
    // shows.
    if (dm.isVB()) {
        folders.push_back(make<PMTabItem>(localizedString("Inbox"), 0));
        folders.push_back(make<PMTabItem>(localizedString("Sent Items"), -1));
    } else if (dm.isPHPBB()) {
        folders.push_back(make<PMTabItem>(std::string(reply["folders"]["0"].stringValue()), 0));
    } else if (dm.isMYBB()) {
        folders.push_back(make<PMTabItem>(localizedString("Inbox"), 1));
        folders.push_back(make<PMTabItem>(localizedString("Sent Items"), 2));
    }
    // The folders in the order the reply lists them.
    const Value& listed = reply["folders"];
    if (listed.isDictionary()) {
        for (const auto& [key, name] : listed.dictionary()) {
            // The reply keys its folders by id as text, so "3" becomes folder 3.
            const int folder = static_cast<int>(Value(key).integerValue());
            // phpBB's folder 0 was already placed first above. With "0" Inbox and "3" Work the
            // tabs are Inbox and Work, not Inbox twice.
            if (dm.isPHPBB() && folder == 0) continue;
            folders.push_back(make<PMTabItem>(std::string(name.stringValue()), folder));
        }
    }
    // Stored before the messages are asked for, since readMessages() makes the tabs from this
    // list.
    folders_ = std::move(folders);
    loadMessages();
}

void PMTableViewController::readMessages(const Value& reply) {
    pmData_ = reply::rows(reply["pms"]);
    // Set before the header and the rows are built: the pager, pageCount() and the caption all
    // read this total.
    totalPMs_ = paging::totalHolding(reply::count(reply["total_pms"]), static_cast<std::int64_t>(pmData_.size()));
    const CGFloat width = LTScreenBounds().size.width;
    auto header = make<UIView>();
    // The bar is kept while pages and folders change, so the chosen tab stays selected;
    // initialLoad() clears it when the folders are to be read again.
    if (!folderBar_) {
        folderBar_ = make<LTTabStrip>(CGRectMake(0, 0, width, kBarHeight));
        // The tabs of a tab bar on the bar's own ground: their unselected
        // titles are white, and the strip's light ground would hide them.
        folderBar_->setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("tabBar"));
        folderBar_->setTabStyle("tab:");
        std::vector<Ref<LTTabItem>> items(folders_.begin(), folders_.end());
        folderBar_->setTabItems(std::move(items));
        // The first tab is selected before the delegate is set, so this selection cannot reach
        // tabBarTabSelected() and send a second "get_pms".
        folderBar_->setSelectedTabIndex(0);
        folderBar_->setDelegate(self<PMTableViewController>());
        if (const Ref<UIColor>& tint = data().navbarTint()) folderBar_->setBackgroundColor(tint);
    }
    header->addSubview(folderBar_);
    // The pager gets a second row only when one page cannot hold the folder. At 10 a page, 16
    // messages give a header 80 high with the strip at 40; exactly 10 messages give the folder
    // tabs alone, 40 high.
    if (perPage_ < totalPMs_ && pageTabStrip_) {
        pageTabStrip_->buildPager(static_cast<long>(totalPMs_), perPage_, currentPage_);
        pageTabStrip_->setFrame(CGRectMake(0, kBarHeight, width, kBarHeight));
        header->addSubview(pageTabStrip_);
        header->setFrame(CGRectMake(0, 0, width, 2 * kBarHeight));
    } else {
        // The strip outlives the header it was last shown in, so it is taken out when the folder
        // fits on one page.
        if (pageTabStrip_) pageTabStrip_->removeFromSuperview();
        header->setFrame(CGRectMake(0, 0, width, kBarHeight));
    }
    // The header is handed over with its frame already set, because the table makes room for it by
    // that height.
    tableView()->setTableHeaderView(header);
    // Without this a new page would open at the scroll position of the page before it.
    tableView()->setContentOffset(CGPointMake(0, 0), false);
    hasLoaded_ = true;
    updateTableWithData();
}

void PMTableViewController::updateTableWithData() {
    auto me = self<PMTableViewController>();
    Weak<PMTableViewController> weak = me;
    // The data source keeps this callback, so it holds the screen weakly and does nothing once the
    // screen is gone.
    auto deleteRow = [weak](std::int32_t id) {
        if (auto screen = weak.lock()) screen->deletePM(id);
    };
    // An empty folder gets no section at all, and so no paging row or caption either.
    if (pmData_.empty()) {
        setDataSource(make<PMTableDataSource>(deleteRow, std::vector<LTSectionedDataSource::Rows>{}, std::vector<std::string>{}));
        return;
    }
    const bool sent = folderID_ == messages::sentFolderID();
    LTSectionedDataSource::Rows rows;
    for (const Value& pm : pmData_) {
        // Id and title are escaped so that their own characters cannot split the address: a title
        // "Q&A" travels as "Q%26A" instead of ending at the "&". The folder id goes along so that
        // the message view can tell a sent message.
        std::string URL = "zd://PMs/" + messages::escaped(pm["id"].stringValue()) +
                          "?title=" + messages::escaped(pm["title"].stringValue()) +
                          "&folderid=" + std::to_string(folderID_);
        auto item = ThreadSummaryTableItem::itemWithText(
            optionalText(pm["title"]), optionalText(pm["message"]),
            std::string(pm[sent ? "to_usernames" : "username"].stringValue()),
            reply::dateText(pm["pm_timestamp"]), static_cast<std::int32_t>(reply::count(pm["new_pm"])), false,
            std::move(URL));
        item->setThreadAvatar(std::string(pm["avatarurl"].stringValue()));
        item->setThreadID(static_cast<std::int32_t>(pm["id"].integerValue()));
        item->setShowPreview(true);
        item->setIsPM(true);
        rows.push_back(item);
    }
    const long pages = pageCount();
    // The paging row joins the messages' own section as its last row, so a page of 10 messages has
    // 11 rows. Code that maps rows to messages must allow for it.
    rows.push_back(messages::pagingRow(
        currentPage_, pages, UIAction(me, &PMTableViewController::loadPreviousPage),
        UIAction(me, &PMTableViewController::loadNextPage),
        messages::pageCaption(currentPage_, pages, static_cast<long>(totalPMs_), "__ZD_MESSAGE", "__ZD_MESSAGES",
                              "in this folder")));
    setDataSource(make<PMTableDataSource>(deleteRow, std::vector<LTSectionedDataSource::Rows>{std::move(rows)},
                                          std::vector<std::string>{""}));
}

// ---- Menu and composer

void PMTableViewController::setBarButtonsEnabled(bool enabled) {
    // Either button may be absent: a branded build gets no Exit button, and the notice state has
    // neither.
    if (const auto& left = navigationItem()->leftBarButtonItem()) left->setEnabled(enabled);
    if (const auto& right = navigationItem()->rightBarButtonItem()) right->setEnabled(enabled);
}

void PMTableViewController::multiButtonPressed() {
    // Buttons and back button are off while the sheet is up, so it cannot be opened twice or left
    // behind. actionSheetClickedButtonAtIndex() undoes this.
    setBarButtonsEnabled(false);
    navigationItem()->setHidesBackButton(true, true);
    std::vector<std::string> titles{localizedString("Refresh Page"), localizedString("New Private Message")};
    if (!zdIsBranded) titles.push_back(localizedString("Home"));
    // Held in a member so that the destructor can detach a sheet that is still open.
    sheet_ = make<UIActionSheet>("", self<PMTableViewController>(), localizedString("Cancel"), "", titles);
    sheet_->setTag(1);
    // A tablet anchors the sheet to the button. Elsewhere the tab bar controller's view is
    // preferred, so the tab bar does not cover the sheet's lower buttons.
    if (LTIsPad() && navigationItem()->rightBarButtonItem())
        sheet_->showFromBarButtonItem(navigationItem()->rightBarButtonItem(), true);
    else if (Ref<UITabBarController> tabs = tabBarController())
        sheet_->showInView(tabs->view());
    else
        sheet_->showInView(view());
}

void PMTableViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    // The bar is restored before the index is tested, so a dismissal without a choice (a negative
    // index) gives the buttons back too.
    setBarButtonsEnabled(true);
    navigationItem()->setHidesBackButton(false, true);
    sheet_ = nullptr;
    if (buttonIndex < 0) return;
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    // The choice is matched by its localized title, so these keys must stay the same as those in
    // multiButtonPressed(). Cancel matches none of them and does nothing.
    if (title == localizedString("Refresh Page")) reloadPressed();
    else if (title == localizedString("New Private Message")) newMessage();
    else if (title == localizedString("Home")) exitPressed();
}

void PMTableViewController::exitPressed() { leaveForum(); }

void PMTableViewController::newMessage() {
    // The failed send of an earlier message is dropped before its composer is replaced.
    failedSend_.forget();
    // The key names no message, so a forum and account share one draft for new messages, apart
    // from the reply drafts.
    composer_ = messages::presentComposer(*this, weakSelf<PMTableViewController>(), messages::draftKey("message new"));
}

void PMTableViewController::composeControllerDidSendFields(LTMessageController&,
                                                           const std::vector<Ref<LTMessageField>>& fields) {
    // Recipients stay one text, separated with ";" as typed.
    requests_->send(SendMessage, "send_pm",
                    {{"recipients", messages::fieldText(fields, 0)},
                     {"title", messages::fieldText(fields, 1)},
                     {"message", messages::fieldText(fields, 2)}});
}

// ---- Screen

void PMTableViewController::loadView() {
    // The base class runs first, because initialLoad() already works on the view and the table.
    LTTableViewController::loadView();
    initialLoad();
}

void PMTableViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    auto footer = make<UIView>();
    footer->setBackgroundColor(UIColor::clearColor());
    tableView()->setTableFooterView(footer);
}

void PMTableViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    tableView()->reloadData();
    // A refresh asked for during the first load waits until that load is done, so two request
    // chains do not overlap. The flag is cleared before loading, so one mark causes one reload.
    if (reloadOnAppear_ && hasLoaded_) {
        reloadOnAppear_ = false;
        initialLoad();
    }
}

void PMTableViewController::viewDidAppear(bool animated) {
    LTTableViewController::viewDidAppear(animated);
    // The screen may have been turned while this view was hidden, so the frames are set again on
    // each appearance.
    updateRotate();
}

void PMTableViewController::updateRotate() {
    // The strips, notice and overlay are framed by hand from the current screen width. The
    // 40-point offset must match the header readMessages() builds, with the folder tabs above and
    // the pager below.
    const CGFloat width = LTScreenBounds().size.width;
    if (pageTabStrip_) {
        pageTabStrip_->pagerRotated();
        pageTabStrip_->setFrame(CGRectMake(0, kBarHeight, width, kBarHeight));
    }
    if (folderBar_) folderBar_->setFrame(CGRectMake(0, 0, width, kBarHeight));
    messages::placeNotice(*view(), kNoticeTag);
    if (const Ref<UIView>& overlay = tableOverlayView()) overlay->setFrame(rectForOverlayView());
}

bool PMTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // With the lock on, only upright portrait is accepted, not upside down.
    if (data().pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsSupportedOrientation(orientation);
}

void PMTableViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    // The frames take the new width first, then the rows are laid out again for it.
    updateRotate();
    tableView()->reloadData();
}

// The overlay starts below the header, so the folder tabs are not covered while a page loads.
CGRect PMTableViewController::rectForOverlayView() { return rectBelowTableHeader(); }

} // namespace zd
