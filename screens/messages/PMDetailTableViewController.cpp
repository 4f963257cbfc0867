/*
 * Fetches one private message, draws it as a single post row and lets the person answer it. The
 * factory builds the screen and calls start(), which sends "get_pm"; the reply lands in pmData_,
 * from which both the row and a later quote are made. One random seed links the drawn pictures to
 * this screen's tap handler, and the photos gathered while drawing are what the photo viewer gets.
 * composer_ lives from the press on Reply until the forum accepts the text, so a refused or lost
 * reply keeps its draft.
 */
#include "screens/messages/PMDetailTableViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/compose/LTMessageController.h"
#include "lattice/controls/LTThumbView.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/text/LTStyledText.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Random.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "screens/messages/MessageListParts.h"
#include "screens/messages/PMMessageContent.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostThumbView.h"
#include "screens/thread/ThreadTableDataSource.h"

namespace zd {
namespace {

DataManager& data() { return *DataManager::sharedDataManager(); }

// The static null gives the reference something lasting to point at when the query is not a
// dictionary, as when the address carried no query.
const Value& queryValue(const Value& query, std::string_view key) {
    static const Value none;
    return query.isDictionary() ? query[key] : none;
}

} // namespace

// Construction and start are two steps because start() hands out self references to the screen,
// which needs a finished, owned object.
Ref<PMDetailTableViewController> PMDetailTableViewController::controllerWithPMID(const std::string& pmID,
                                                                                 const Value& query) {
    auto screen = make<PMDetailTableViewController>(pmID, query);
    screen->start();
    return screen;
}

PMDetailTableViewController::PMDetailTableViewController(std::string pmID, const Value& query)
    : pmID_(std::move(pmID)), requests_(make<ZDAddonRequests>(*this)) {
    setVariableHeightRows(true);
    // The low 32 bits of a random number. The same seed goes into the notification name here and
    // into the styled text and the row later, so two open messages do not answer each other's
    // picture taps.
    seed_ = static_cast<std::uint32_t>(Random::uint64());
    // The handler captures a bare this, so the observation must not outlast the screen; the token
    // is kept in a member for that reason.
    thumbnailObserver_ = NotificationCenter::defaultCenter().observe(
        PostTableItem::thumbnailNotificationName(seed_), [this](const Notification& note) { imageThumbnailClicked(note); });
    setTitle(std::string(queryValue(query, "title").stringValue()));
    // Kept only to tell sent messages from received ones when the content is built; "get_pm"
    // itself is asked for by message id alone.
    folderID_ = static_cast<int>(queryValue(query, "folderid").integerValue());
    setShowTableShadows(true);
}

PMDetailTableViewController::~PMDetailTableViewController() = default;

void PMDetailTableViewController::start() {
    if (!zdF)
        navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
            UIBarButtonSystemItemReply, UIAction(self<PMDetailTableViewController>(), &PMDetailTableViewController::replyPressed)));
    auto footer = make<UIView>(CGRectMake(0, 0, 320, 10));
    footer->setBackgroundColor(UIColor::clearColor());
    tableView()->setTableFooterView(footer);
    // The mode given here comes back as request.mode(), which is how the reply and failure
    // handlers below tell a load from a sent reply.
    requests_->send(LoadMessage, "get_pm", {{"pmid", pmID_}}, {.showLoading = true});
}

void PMDetailTableViewController::showLoading(bool show) { setLoadingView(show ? messages::loadingLabel() : nullptr); }

void PMDetailTableViewController::addonShowLoading(bool show) { showLoading(show); }

void PMDetailTableViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    case LoadMessage:
        // The id is read back from the request's own posted fields, so the page view counted
        // belongs to the message that was answered.
        if (std::optional<std::string> pmid = request.getPostValueForKey("pmid")) data().analyticsPageview("/pm/" + *pmid);
        pmData_ = reply.data();
        updateTableWithData();
        break;
    // The draft is discarded here and nowhere else in this class, once the forum has accepted the
    // reply. composer_ is tested because nothing ties its life to that of the request.
    case SendReply:
        if (composer_) {
            composer_->discardDraft();
            composer_->showActivityView(false);
            dismissModalViewControllerAnimated(true);
        }
        composer_ = nullptr;
        break;
    default: break;
    }
}

void PMDetailTableViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // The forum answered but did not take the reply: lifting the activity view gives the composer
    // back with its text. A failed load has no composer to restore.
    if (request.mode() == SendReply && composer_) composer_->showActivityView(false);
}

bool PMDetailTableViewController::addonRequestFailed(ZDFormDataRequest& request) {
    // False leaves a failed load to the requests object's own handling; true, below, says that
    // this screen has dealt with the failure.
    if (request.mode() != SendReply) return false;
    // The reply may have reached the forum: it goes again only when asked.
    if (composer_) composer_->showActivityView(false);
    // The failed request itself is kept with the alert, so a later Retry can start the same one.
    failedSend_.show(request, weakSelf<PMDetailTableViewController>());
    return true;
}

void PMDetailTableViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) {
    // The delegate may hear of other alerts, so one that does not belong to the failed send is
    // ignored.
    if (!failedSend_.isShownBy(alert)) return;
    Ref<ZDFormDataRequest> again = failedSend_.answer(buttonIndex);
    if (!again) return;
    if (composer_) composer_->showActivityView(true);
    // The kept request is started as it is, not rebuilt from the composer, and its mode is still
    // SendReply, so the handlers above treat the second try like the first.
    requests_->start(again);
}

void PMDetailTableViewController::updateTableWithData() {
    DataManager& dm = data();
    PMMessageContent content =
        pmMessageContent(pmData_, folderID_ == messages::sentFolderID(), pmUsesStoredThumbnails(), pmThumbnailerPrefix());
    photoData_ = std::move(content.photos);
    // Smilies are turned into markup before the text is parsed as XHTML; after parsing they would
    // stay plain characters.
    std::string markup = DataManager::parseSmilies(content.markup);
    Ref<LTStyledText> body = LTStyledText::textFromXHTML(markup, true, true, seed_, content.parserImages,
                                                         dm.affiliateSubID(), dm.affiliateAPIKey(), dm.forumRequestURL());
    Ref<PostTableItem> item = PostTableItem::itemWithText(
        std::string(pmData_["title"].stringValue()), body, std::string(pmData_["username"].stringValue()),
        std::string(pmData_["userid"].stringValue()), reply::dateText(pmData_["pm_timestamp"]), false,
        content.avatar, std::move(content.images), std::move(content.thumbnails), 0);
    // The online state is set only when the reply has the key, so a forum that does not report it
    // is not shown as reporting "offline" (0).
    if (pmData_.isDictionary() && pmData_.dictionary().contains("online"))
        item->setUserOnline(static_cast<int>(pmData_["online"].integerValue()));
    item->setIsPM(true);
    item->setSeed(seed_);
    setDataSource(make<ThreadTableDataSource>(std::vector<LTSectionedDataSource::Rows>{{item}},
                                              std::vector<std::string>{""}));
}

// A tap can arrive from a post thumbnail, from a plain thumbnail view, or as a bare address in
// userInfo. The first form that fits gives the address, and the viewer gets all the message's
// photos with this one as "default".
void PMDetailTableViewController::imageThumbnailClicked(const Notification& notification) {
    std::string picked;
    if (auto thumb = cast<PostThumbView>(notification.object)) picked = thumb->defaultURL();
    else if (auto view = cast<LTThumbView>(notification.object)) picked = view->thumbURL();
    else if (notification.userInfo.isString()) picked = std::string(notification.userInfo.string());
    // A picture without an address has nothing to show.
    if (picked.empty()) return;
    Dictionary query{{"photos", photoData_}, {"default", picked}};
    LTNavigator::navigator()->openURLAction(
        LTURLAction::actionWithURLPath("zd://photoView")->applyQuery(std::move(query))->applyAnimated(true));
}

void PMDetailTableViewController::replyPressed() {
    // A new composer replaces the old one, so the failed send belonging to the old one is dropped
    // first.
    failedSend_.forget();
    // A reply goes to the sender, also from the sent folder; the title is
    // prefixed as it stands, "Re: " or not.
    const std::string sender(pmData_["username"].stringValue());
    // The key holds the message id, so each message keeps its own reply draft. The lambda fills
    // the fields before a kept draft is put back, so that draft wins over the fresh quote. It
    // captures sender by reference, which holds because it runs inside this call.
    composer_ = messages::presentComposer(*this, weakSelf<PMDetailTableViewController>(),
                                    messages::draftKey("reply pm=" + pmID_),
                                    [&](LTMessageController& composer) {
                                        composer.setTextForFieldAtIndex(sender, 0);
                                        // Fields count from 0: recipient, title, body. "Hello"
                                        // becomes "Re: Hello", and "Re: Hello" becomes "Re: Re:
                                        // Hello".
                                        composer.setTextForFieldAtIndex(
                                            "Re: " + std::string(pmData_["title"].stringValue()), 1);
                                        composer.setBody("[QUOTE=" + sender + "]" +
                                                         std::string(pmData_["quotable"].stringValue()) +
                                                         "[/QUOTE]\n\n");
                                        // The cursor starts in the body, since the recipient and
                                        // the title are already filled in.
                                        composer.setFirstResponderIndex(2);
                                    });
}

void PMDetailTableViewController::composeControllerDidSendFields(LTMessageController&,
                                                                 const std::vector<Ref<LTMessageField>>& fields) {
    // The field order must match the one replyPressed() fills. The extra "pmid" tells the add-on
    // which message is being answered; the message list sends the same "send_pm" without it.
    requests_->send(SendReply, "send_pm",
                    {{"recipients", messages::fieldText(fields, 0)},
                     {"title", messages::fieldText(fields, 1)},
                     {"message", messages::fieldText(fields, 2)},
                     {"pmid", pmID_}});
}

} // namespace zd
