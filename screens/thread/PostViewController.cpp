/*
 * Shows a single post on its own screen and lets the user answer it with a quote. Creating the
 * screen sends the load request; its reply is copied into members by readPost, and buildScreen
 * then makes the views, so until that reply arrives there is nothing to lay out. A reply goes from
 * the composer through composeControllerDidSendFields to sendReply, which keeps the fields in
 * pendingReply_ so that a failed connection can be retried from an alert. Both requests come back
 * to the same callbacks and are told apart by their mode. A successful reply closes the composer
 * and marks the post for reloading when the screen next appears.
 */
#include "screens/thread/PostViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/compose/LTMessageField.h"
#include "lattice/controls/LTThumbView.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTBaseNavigationController.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/text/LTStyledTextParser.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/ContentWebViewDelegate.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/compose/ZDMessageController.h"

#include <algorithm>

namespace zd {
namespace {

DataManager& data() { return *DataManager::sharedDataManager(); }

// Null when the global style sheet is of another class, so callers test it and leave out the
// themed colours and fonts.
Ref<DefaultStyleSheet> appSheet() {
    return std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet());
}

// Text that can't be encoded becomes an empty string.
std::string encoded(const std::string& text) {
    return urlEncodeUsingEncoding(text, UTF8StringEncoding).value_or(std::string());
}

// Fills the first "%@" only, by plain substitution: "Posts: %@" with "12" gives "Posts: 12". Text
// without the placeholder comes back unchanged.
std::string replacePlaceholder(std::string text, const std::string& value) {
    if (size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// Tells a missing key from one that is present; a value that is not a dictionary has no keys.
bool has(const Value& dictionary, std::string_view key) {
    return dictionary.isDictionary() && dictionary.dictionary().contains(key);
}

// The labels lie over the coloured header views, so their own background has to be clear.
Ref<UILabel> clearLabel(const Ref<UIFont>& font) {
    auto label = make<UILabel>();
    label->setFont(font);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

} // namespace

// The load starts here and not in the constructor, so a screen made directly stays empty until
// initialLoad is called.
Ref<PostViewController> PostViewController::controllerWithPostID(const std::string& postID, const Value& query) {
    auto screen = make<PostViewController>(postID, query);
    screen->initialLoad();
    return screen;
}

// The address's "title" is not shown: a link in a post can open this screen
// with any title it likes. The thread screen that opens it names it.
PostViewController::PostViewController(const std::string& postID, const Value&)
    : postID_(postID), requests_(make<ZDAddonRequests>(*this)) {}

// The requests and the web view were both handed this screen, so they are cut off from it before
// it goes. The web view exists only after the first build, hence the test.
PostViewController::~PostViewController() {
    requests_->dropAll();
    if (webView_) webView_->setDelegate(nullptr);
}

void PostViewController::initialLoad() {
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(LoadPost, "get_post");
    if (!request) return;
    // The field is left out altogether when signatures are turned off.
    if (data().pShowSignatures()) request->setPostValue("1", "signature");
    request->setPostValue(postID_, "postid");
    requests_->start(request);
}

// ---- Replies

void PostViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    case SendReply:
        // Emptying this first means a Retry button still on show has nothing left to send: the
        // alert handler stops on an empty pendingReply_.
        pendingReply_.clear();
        if (messageController_) {
            messageController_->discardDraft();
            messageController_->showActivityView(false);
        }
        if (modalViewController()) dismissModalViewControllerAnimated(true);
        // The reload waits for viewDidAppear, when this screen is back in front after the composer
        // has gone.
        reloadOnAppear_ = true;
        break;
    case LoadPost:
        readPost(reply.data());
        // The first reply makes the views. A later one, after a reload, sets the frames again and
        // loads the new HTML, while the labels and the avatar keep what the first build gave them.
        buildScreen(!built_);
        break;
    default: break;
    }
}

void PostViewController::readPost(const Value& post) {
    loaded_ = true;
    forumID_ = post["forum_id"];
    threadID_ = post["thread_id"];
    postHTML_ = post["html"].stringValue();
    postAvatarURL_ = post["avatarurl"].stringValue();
    postUserID_ = post["userid"];
    postUserName_ = post["username"].stringValue();
    postDate_ = reply::dateText(post["post_timestamp"]);
    postQuotable_ = post["quotable"].stringValue();
    // The title and the post count are empty when the forum sends none, and the pad header then
    // leaves those labels without text.
    postUserTitle_ = has(post, "usertitle") ? post["usertitle"].stringValue() : std::string();
    postUserJoinDate_ = reply::dateText(post["joindate"]);
    postUserNumPosts_ = has(post, "numposts") ? reply::countOrText(post["numposts"]) : std::string();
    canPost_ = post["canpost"].boolValue();
    canAttach_ = post["canattach"].boolValue();
    profileURL_ = postUserID_.isNull() || postUserID_.stringValue().empty()
                      ? std::string()
                      : "zd://profile/" + encoded(postUserID_.stringValue());
}

void PostViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // The composer stays open with the user's text, so its busy view has to go and its send
    // command must be brought up to date.
    if (request.mode() == SendReply && messageController_) {
        messageController_->showActivityView(false);
        messageController_->updateSendCommand();
    }
}

bool PostViewController::addonRequestFailed(ZDFormDataRequest& request) {
    // Returns true only when the Retry alert has been shown. That takes a reply still pending and
    // a composer to go back to; a failed load, for one, returns false.
    if (request.mode() != SendReply || !messageController_ || pendingReply_.empty()) return false;
    messageController_->showActivityView(false);
    std::string reason = request.error() ? request.error()->localizedDescription() : std::string();
    // The alert gets a weak reference, so it does not keep the screen alive while it waits for an
    // answer.
    auto alert = make<UIAlertView>(localizedString("Error"), replacePlaceholder(localizedString("Connection error: %@"), reason),
                                   weakSelf<PostViewController>(), localizedString("OK"),
                                   std::vector<std::string>{localizedString("Retry")});
    alert->setTag(RetryReplyAlertTag);
    alert->show();
    return true;
}

void PostViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) {
    // The button is recognised by its title, not its index, so this string has to stay the same as
    // the one the alert was built with.
    if (alert.tag() != RetryReplyAlertTag || alert.buttonTitleAtIndex(buttonIndex) != localizedString("Retry")) return;
    if (pendingReply_.empty() || !messageController_) return;
    messageController_->showActivityView(true);
    // This passes the member itself, which sendReply then assigns to pendingReply_. Assigning a
    // vector to itself leaves it intact, but clearing or moving from pendingReply_ there first
    // would lose the reply.
    sendReply(pendingReply_);
}

// ---- Layout

void PostViewController::buildScreen(bool firstBuild) {
    // Runs in full once, then again after each reload and rotation with firstBuild false, when it
    // only sets the frames and loads the HTML.
    const bool pad = LTIsPad();
    Ref<DefaultStyleSheet> sheet = appSheet();
    if (firstBuild) {
        built_ = true;
        headerView_ = make<UIView>();
        if (pad) {
            // These views stay null on the phone, so each use of them below has to sit behind the
            // pad test.
            headerViewTwo_ = make<UIView>();
            postPostUserTitle_ = clearLabel(UIFont::systemFontOfSize(12));
            postPostUserNumPosts_ = clearLabel(UIFont::systemFontOfSize(12));
            postPostUserNumPosts_->setTextAlignment(UITextAlignment::Right);
            postPostUserJoinDate_ = clearLabel(UIFont::systemFontOfSize(12));
            postPostUserJoinDate_->setTextAlignment(UITextAlignment::Right);
            if (sheet) {
                postPostUserTitle_->setTextColor(sheet->threadViewUserTitleTextColor());
                postPostUserNumPosts_->setTextColor(sheet->threadViewUserPostsTextColor());
                postPostUserJoinDate_->setTextColor(sheet->threadViewUserJoinDateTextColor());
            }
        }
        webView_ = make<UIWebView>();
        webView_->setDelegate(self<PostViewController>());
        // The HTML is the forum's: its scripts would run with the forum's origin.
        webView_->setAllowsPageScripts(false);
        // Its frames (a video, a map) load; the page itself stays the post.
        webView_->setKeepsItsPage(true);
        webView_->setBackgroundColor(UIColor::whiteColor());
        postAvatar_ = make<LTThumbView>();
        postAvatar_->setBackgroundColor(UIColor::clearColor());
        postAvatar_->setContentMode(UIViewContentModeScaleAspectFit);
        postPosterLabel_ = clearLabel(sheet ? sheet->threadViewUsernameFont() : UIFont::boldSystemFontOfSize(14));
        if (sheet) postPosterLabel_->setTextColor(sheet->threadViewUsernameTextColor());
        if (!pad) {
            postPosterLabel_->setNumberOfLines(1);
            postPosterLabel_->setAdjustsFontSizeToFitWidth(true);
            postPosterLabel_->setMinimumFontSize(10);
        }
        postDateLabel_ = clearLabel(pad ? UIFont::boldSystemFontOfSize(12) : UIFont::systemFontOfSize(12));
        postDateLabel_->setTextAlignment(pad ? UITextAlignment::Left : UITextAlignment::Right);
        if (sheet) postDateLabel_->setTextColor(sheet->threadViewDateTextColor());
        postDateLabel_->setNumberOfLines(1);
        postDateLabel_->setAdjustsFontSizeToFitWidth(true);
        postDateLabel_->setMinimumFontSize(8);
    }

    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    CGFloat W = frame.size.width, H = frame.size.height;
    UIInterfaceOrientation orientation = LTInterfaceOrientation();
    const bool landscape =
        orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
    // The frame may still be given in portrait terms while the device is on its side: 320 by 460
    // is then taken as 460 by 320.
    if (landscape && W < H) std::swap(W, H);
    if (pad) {
        // All frames are in the root view's coordinates, since the labels are added to the root
        // and not to the headers. The strip takes 0 to 30 and the header 30 to 150, where the web
        // view begins; moving one means moving the others.
        headerViewTwo_->setFrame(CGRectMake(0, 0, W, 30));
        headerView_->setFrame(CGRectMake(0, 30, W, 120));
        postAvatar_->setFrame(CGRectMake(10, 40, 100, 100));
        postPosterLabel_->setFrame(CGRectMake(125, 60, 600, 25));
        postDateLabel_->setFrame(CGRectMake(10, 5, 300, 20));
        postPostUserTitle_->setFrame(CGRectMake(125, 85, 500, 20));
        // Both right-aligned labels end 20 points from the edge: with W at 768 they run from 348
        // to 748.
        postPostUserJoinDate_->setFrame(CGRectMake(W - 420, 45, 400, 20));
        postPostUserNumPosts_->setFrame(CGRectMake(W - 420, 65, 400, 20));
        // 243 is the 150 points above the web view plus 93 left free below it. The phone layout
        // leaves the same 93: 65 + 93 = 158.
        webView_->setFrame(CGRectMake(5, 150, W - 10, H - 243));
    } else {
        headerView_->setFrame(CGRectMake(0, 0, W, 65));
        postAvatar_->setFrame(CGRectMake(5, 5, 55, 55));
        // In portrait the name ends at 180, just where the date begins, so a longer name shrinks
        // to fit instead of running under the date.
        postPosterLabel_->setFrame(landscape ? CGRectMake(65, 5, 185, 20) : CGRectMake(65, 5, 115, 20));
        postDateLabel_->setFrame(landscape ? CGRectMake(270, 5, 200, 20) : CGRectMake(180, 5, 130, 20));
        webView_->setFrame(CGRectMake(5, 65, W - 10, H - 158));
    }

    if (firstBuild) {
        Ref<UIView> root = view();
        if (sheet) headerView_->setBackgroundColor(sheet->threadViewPostHeaderBackgroundColor());
        if (pad) {
            if (sheet) headerViewTwo_->setBackgroundColor(sheet->navigationBarTintColor());
            root->addSubview(headerViewTwo_);
        }
        // The header views go in before the avatar and labels, because later subviews are drawn
        // over earlier ones and the headers would otherwise cover them.
        root->addSubview(headerView_);
        postAvatar_->setThumbURL(postAvatarURL_.empty() ? std::string("bundle://noavatar.png") : postAvatarURL_);
        if (!profileURL_.empty())
            postAvatar_->addTarget(UIAction(self<PostViewController>(), &PostViewController::openProfile),
                                   UIControlEventTouchUpInside);
        root->addSubview(postAvatar_);
        postPosterLabel_->setText(postUserName_);
        root->addSubview(postPosterLabel_);
        postDateLabel_->setText(postDate_);
        root->addSubview(postDateLabel_);
        if (pad) {
            if (!postUserTitle_.empty()) postPostUserTitle_->setText(postUserTitle_);
            if (!postUserNumPosts_.empty())
                postPostUserNumPosts_->setText(replacePlaceholder(localizedString("Posts: %@"), postUserNumPosts_));
            if (!postUserJoinDate_.empty())
                postPostUserJoinDate_->setText(replacePlaceholder(localizedString("Join Date: %@"), postUserJoinDate_));
            root->addSubview(postPostUserTitle_);
            root->addSubview(postPostUserNumPosts_);
            root->addSubview(postPostUserJoinDate_);
        }
        root->addSubview(webView_);
        // The button is decided at the first build alone, from the canpost value of the first
        // reply and zdF.
        if (canPost_ && !zdF)
            navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
                UIBarButtonSystemItemReply, UIAction(self<PostViewController>(), &PostViewController::replyPressed)));
    }

    baseURL_ = data().forumRequestURL().value_or(std::string());
    // Relative addresses in the post resolve against the last slash of the base. With a base path
    // of "/forum", "a.png" would become "/a.png"; with "/forum/" it becomes "/forum/a.png".
    if (!baseURL_.ends_with('/')) baseURL_ += '/';
    webView_->loadHTMLString(postHTML_, URL::parse(baseURL_));
}

void PostViewController::openProfile() {
    if (!profileURL_.empty()) LTOpenURL(profileURL_);
}

// ---- Links

std::string PostViewController::linkTarget(const std::string& href) {
    DataManager& dm = data();
    const std::string& service = LTStyledTextParser::affiliateServiceURL();
    if (service.empty() || dm.affiliateSubID().empty() || dm.affiliateAPIKey().empty() || href.starts_with("zd://"))
        return href;
    // The link and the forum's address are encoded because they are carried as parameter values,
    // where a bare "&" of their own would start a new parameter.
    return service + "/api/click?key=" + dm.affiliateAPIKey() + "&out=" + encoded(href) +
           "&subId=" + dm.affiliateSubID() + "&loc=" + encoded(dm.forumRequestURL().value_or(std::string()));
}

bool PostViewController::webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                                         UIWebViewNavigationType type) {
    // A tapped link opens outside this web view, and returning false keeps the post on show.
    if (type == UIWebViewNavigationTypeLinkClicked) {
        LTOpenContentURL(linkTarget(request.url.absoluteString()));
        return false;
    }
    // Frames load web pages; the web view keeps the page itself to the post,
    // so no refresh or form takes it elsewhere, and nothing reaches another
    // scheme untapped.
    return ContentWebViewDelegate::framedPage()->webViewShouldStartLoadWithRequestNavigationType(webView, request,
                                                                                                 type);
}

// ---- Reply with quote

void PostViewController::replyPressed() {
    if (zdF) return;
    // The composer opens with the quote already in place, such as [QUOTE="Ann"]Hello[/QUOTE], and
    // the two line breaks leave an empty line before the user's own text.
    showMessageController("[QUOTE=\"" + postUserName_ + "\"]" + postQuotable_ + "[/QUOTE]\n\n",
                          ZDMessageController::NewReply);
}

void PostViewController::showMessageController(const std::string& body, int postType) {
    // Each reply gets a new composer, built from the IDs of the loaded post. The member keeps it
    // after it is presented, so that the request callbacks can reach it.
    messageController_ = make<ZDMessageController>(forumID_, threadID_);
    messageController_->setZDdelegate(self<PostViewController>());
    messageController_->setFields({});
    messageController_->setBody(body);
    messageController_->setCanAttach(canAttach_);
    messageController_->setPostType(postType);
    auto navigation = make<LTBaseNavigationController>();
    navigation->pushViewController(messageController_, false);
    presentModalViewController(navigation, true);
}

void PostViewController::composeControllerDidSendFields(LTMessageController& sender,
                                                        const std::vector<Ref<LTMessageField>>& fields) {
    // The send callback is declared for the general composer, but the start time and attachments
    // below exist on this kind, so any other sender is ignored.
    auto composer = dynamic_cast<ZDMessageController*>(&sender);
    if (!composer) return;
    DataManager& dm = data();
    std::vector<NKFormValuePart> post{{"poststarttime", composer->postStartTime().stringValue()}};
    // The forum systems name the target differently: phpBB by forum and thread, MyBB by thread and
    // post, and the rest by the post alone.
    if (dm.isPHPBB()) {
        post.push_back({"forumid", forumID_.stringValue()});
        post.push_back({"threadid", threadID_.stringValue()});
    } else if (dm.isMYBB()) {
        post.push_back({"threadid", threadID_.stringValue()});
        post.push_back({"postid", postID_});
    } else {
        post.push_back({"postid", postID_});
    }
    if (dm.isPHPBB()) {
        std::string ids;
        // The separator goes before each ID but the first, so 4 and 7 give "4;7". With no
        // attachments the field is still sent, empty.
        for (const Value& id : composer->attachmentIDs()) ids += (ids.empty() ? "" : ";") + id.stringValue();
        post.push_back({"attachmentids", ids});
    }
    // The first field holds the message body. Without any fields the message is sent as an empty
    // string.
    auto body = fields.empty() ? nullptr : cast<LTMessageTextField>(fields.front());
    post.push_back({"message", body ? body->text() : std::string()});
    if (dm.pSendSignature()) post.push_back({"sig", dm.pDefaultSignature()});
    sendReply(post);
}

void PostViewController::sendReply(const std::vector<NKFormValuePart>& fields) {
    // Kept before the request is made, so that the failure alert has the complete fields to send
    // again, including the original start time.
    pendingReply_ = fields;
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(SendReply, "post_reply");
    if (!request) {
        // No request means no callback will come to take the busy view away, so it is done here.
        if (messageController_) messageController_->showActivityView(false);
        return;
    }
    // setPostValue takes the value first and the key second, the reverse of the order in which the
    // parts are written above.
    for (const NKFormValuePart& field : fields) request->setPostValue(field.value, field.key);
    // A reply that timed out may have reached the forum all the same.
    request->setNumberOfTimesToRetryOnTimeout(0);
    requests_->start(request);
}

// ---- Screen

void PostViewController::viewDidAppear(bool animated) {
    LTViewController::viewDidAppear(animated);
    if (!reloadOnAppear_) return;
    // Cleared before reloading, so one sent reply causes one reload and later appearances cause
    // none.
    reloadOnAppear_ = false;
    reloadPressed();
}

bool PostViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // The portrait lock comes first and holds on the pad too. Without it the pad turns every way
    // and the phone every way but upside down.
    if (data().pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsPad() || orientation != UIInterfaceOrientationPortraitUpsideDown;
}

void PostViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTViewController::didRotateFromInterfaceOrientation(from);
    // A rotation before the post has loaded finds no views to place, and buildScreen(false) would
    // use null ones. The first build reads the orientation itself, so nothing is missed.
    if (built_) buildScreen(false);
}

} // namespace zd
