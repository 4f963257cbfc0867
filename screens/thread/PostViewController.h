// PostViewController: one post on its own, at "zd://postView/<post id>".
//
// A header with the poster's avatar (a tap opens the poster's profile), name
// and the post's date (on the tablet also the poster's title, post count and
// join date) stands above a web view with the post's HTML, whose relative
// addresses resolve against the forum's address. The HTML is the forum's, so
// its scripts do not run and the view follows nothing but the post itself: a
// tapped link opens through the content-link rules, via the affiliate-link
// service when the forum has its ids. The opener sets the title; the
// address's "?title=" is ignored, as a link in content could write it. The navigation bar's Reply opens the composer with the post
// quoted; the reply is sent once ("post_reply" is never sent again by
// itself: a lost connection offers Retry with the draft kept, a refusal
// lets the person send again) and the post reloads when the screen shows
// again.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/navigator/LTViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIWebView.h"
#include "screens/compose/ZDMessageControllerDelegate.h"

#include <string>
#include <vector>

namespace zd {

class LTThumbView;
class UILabel;
class ZDMessageController;

class PostViewController : public LTViewController,
                           public ZDAddonRequestsDelegate,
                           public UIWebViewDelegate,
                           public UIAlertViewDelegate,
                           public ZDMessageControllerDelegate {
public:
    enum Mode : int { LoadPost = 1, SendReply = 2 };
    static constexpr long RetryReplyAlertTag = 1;

    // What the URL map calls (initWithPostID:query:): the post loads at once.
    // The query's title is not shown (see above).
    static Ref<PostViewController> controllerWithPostID(const std::string& postID, const Value& query);
    PostViewController(const std::string& postID, const Value& query);
    ~PostViewController() override;

    const std::string& postID() const { return postID_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }
    bool isLoaded() const { return loaded_; }
    const Value& forumID() const { return forumID_; }
    const Value& threadID() const { return threadID_; }
    const std::string& postHTML() const { return postHTML_; }
    const std::string& postUserName() const { return postUserName_; }
    const std::string& profileURL() const { return profileURL_; }
    bool canPost() const { return canPost_; }
    bool canAttach() const { return canAttach_; }
    bool reloadOnAppear() const { return reloadOnAppear_; }
    const Ref<ZDMessageController>& messageController() const { return messageController_; }
    // The base address the HTML was loaded with.
    const std::string& baseURL() const { return baseURL_; }

    const Ref<UIWebView>& webView() const { return webView_; }
    const Ref<UIView>& headerView() const { return headerView_; }
    const Ref<UIView>& headerViewTwo() const { return headerViewTwo_; }
    const Ref<LTThumbView>& postAvatar() const { return postAvatar_; }
    const Ref<UILabel>& postPosterLabel() const { return postPosterLabel_; }
    const Ref<UILabel>& postDateLabel() const { return postDateLabel_; }
    const Ref<UILabel>& postUserTitleLabel() const { return postPostUserTitle_; }
    const Ref<UILabel>& postUserJoinDateLabel() const { return postPostUserJoinDate_; }
    const Ref<UILabel>& postUserNumPostsLabel() const { return postPostUserNumPosts_; }

    void initialLoad();
    void reloadPressed() { initialLoad(); }
    // First build (true) or relayout.
    void buildScreen(bool firstBuild);
    void replyPressed();
    void showMessageController(const std::string& body, int postType);
    // The address a tapped link opens: its own, or the affiliate service's.
    static std::string linkTarget(const std::string& href);

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    bool addonRequestFailed(ZDFormDataRequest& request) override;

    // ZDMessageControllerDelegate
    void composeControllerDidSendFields(LTMessageController& sender,
                                        const std::vector<Ref<LTMessageField>>& fields) override;

    // UIWebViewDelegate
    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;
    // UIAlertViewDelegate
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;

    // LTViewController:
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

private:
    void readPost(const Value& post);
    void sendReply(const std::vector<NKFormValuePart>& fields);
    void openProfile();

    std::string postID_;
    Ref<ZDAddonRequests> requests_;
    bool loaded_ = false;
    Value forumID_, threadID_;
    std::string postHTML_, postAvatarURL_, postUserName_, postDate_, postQuotable_, postUserTitle_,
        postUserJoinDate_, postUserNumPosts_;
    Value postUserID_;
    bool canPost_ = false, canAttach_ = false;
    bool reloadOnAppear_ = false;
    bool built_ = false;
    Ref<ZDMessageController> messageController_;
    std::string profileURL_;
    std::string baseURL_;
    std::vector<NKFormValuePart> pendingReply_;
    Ref<UIWebView> webView_;
    Ref<UIView> headerView_, headerViewTwo_;
    Ref<LTThumbView> postAvatar_;
    Ref<UILabel> postPosterLabel_, postDateLabel_, postPostUserTitle_, postPostUserJoinDate_, postPostUserNumPosts_;
};

} // namespace zd
