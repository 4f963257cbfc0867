// OmbrelDiggView: the vote badge of the branded edition whose members vote
// for threads. It shows the vote count on a badge with "Votes" under it; at
// the top of a thread the member taps it once to vote ("digg_topic"), and a
// spinner stands in for the badge until the forum answers with the new
// count. The small badge of the thread lists only shows the count.
//
// A badge that has gone (its row scrolled away, its screen closed) hears
// nothing of its vote.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "platform/ui/UIView.h"

#include <cstdint>

namespace zd {

class UIActivityIndicatorView;
class UIImageView;
class UILabel;

class OmbrelDiggView : public UIView, public ZDAddonRequestsDelegate {
public:
    static constexpr int VoteMode = 1;
    static constexpr CGFloat kSmallSide = 35;
    static constexpr CGFloat kSide = 52;

    // The count as the add-on sends it (a number or its text).
    OmbrelDiggView(const Value& diggCount, bool small);
    ~OmbrelDiggView() override;

    int diggCount() const { return diggCount_; }
    void setDiggCount(int count) { diggCount_ = count; }
    std::int64_t threadID() const { return threadID_; }
    void setThreadID(std::int64_t threadID) { threadID_ = threadID; }
    // Whether a tap votes; off unless set.
    bool allowTap() const { return allowTap_; }
    void setAllowTap(bool allow) { allowTap_ = allow; }
    bool isSmall() const { return small_; }

    // Shows diggCount() on the badge.
    void updateVotesLabel();

    const Ref<UIImageView>& diggImageView() const { return diggImageView_; }
    const Ref<UILabel>& diggCountView() const { return diggCountView_; }
    const Ref<UIActivityIndicatorView>& diggActivityView() const { return diggActivityView_; }
    // The vote in flight, if any.
    bool isVoting() const { return requests_->isLoading(VoteMode); }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    // The spinner while the vote is in flight, the badge again after.
    void addonShowLoading(bool show) override;

private:

    int diggCount_ = 0;
    std::int64_t threadID_ = 0;
    bool allowTap_ = false;
    bool small_ = false;
    Ref<UIImageView> diggImageView_;
    Ref<UILabel> diggCountView_;
    Ref<UIActivityIndicatorView> diggActivityView_;
    Ref<ZDAddonRequests> requests_;
};

} // namespace zd
