/*
 * Draws a vote count on a badge image and sends a vote when tapped. The tap goes out through the
 * request helper, which calls back here: the loading callback swaps badge and spinner, and the
 * success callback stores the new count and redraws the label. The stored count and the label's
 * text are separate, so a changed count shows only after updateVotesLabel.
 */
#include "screens/common/OmbrelDiggView.h"

#include "core/addon/AddonReply.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <string>

namespace zd {
namespace {

Ref<UIColor> badgeTextColor() { return UIColor::colorWithRed(149 / 255.0, 91 / 255.0, 9 / 255.0, 1); }

// "ArialMT" where the machine has it, else the system font of that size.
Ref<UIFont> badgeFont(CGFloat size) {
    Ref<UIFont> font = UIFont::fontWithName("ArialMT", size);
    return font ? font : UIFont::systemFontOfSize(size);
}

void styleBadgeLabel(UILabel& label, CGFloat fontSize) {
    label.setFont(badgeFont(fontSize));
    label.setTextColor(badgeTextColor());
    label.setTextAlignment(UITextAlignment::Center);
    label.setBackgroundColor(UIColor::clearColor());
}

} // namespace

OmbrelDiggView::OmbrelDiggView(const Value& diggCount, bool small)
    : diggCount_(static_cast<int>(reply::count(diggCount))), small_(small), requests_(make<ZDAddonRequests>(*this)) {
    CGFloat side = small ? kSmallSide : kSide;
    setFrame(CGRectMake(0, 0, side, side));
    diggImageView_ = make<UIImageView>(CGRectMake(0, 0, side, side));
    diggImageView_->setImage(UIImage::imageNamed("digg.png"));
    diggImageView_->setContentMode(UIViewContentModeScaleAspectFit);
    addSubview(diggImageView_);
    // Needs diggImageView_ in place, because this first call makes the count label and adds it to
    // that view.
    updateVotesLabel();

    auto votes = make<UILabel>(small ? CGRectMake(0, 15, side, 15) : CGRectMake(0, 28, side, 20));
    styleBadgeLabel(*votes, small ? 10 : 14);
    votes->setText(localizedString("Votes"));
    diggImageView_->addSubview(votes);

    diggActivityView_ = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleGray);
    diggActivityView_->setFrame(CGRectMake(0, 0, side, side));
    diggActivityView_->setHidden(true);
    // The spinner is a child of this view, not of the image view, so it can show while the image
    // view and the two labels in it are hidden.
    addSubview(diggActivityView_);
}

OmbrelDiggView::~OmbrelDiggView() = default;

void OmbrelDiggView::updateVotesLabel() {
    if (!diggCountView_) {
        // On the full-size badge the count spans 8 to 28, ending just where the "Votes" label
        // begins.
        diggCountView_ = make<UILabel>(small_ ? CGRectMake(0, 5, kSmallSide, 15) : CGRectMake(0, 8, kSide, 20));
        styleBadgeLabel(*diggCountView_, small_ ? 10 : 14);
        diggImageView_->addSubview(diggCountView_);
    }
    diggCountView_->setText(reply::countText(diggCount_));
}

void OmbrelDiggView::touchesBegan(const UITouchSet&, UIEvent*) {
    // A tap while a vote is in flight is dropped, so quick taps do not send a second request.
    if (!allowTap_ || isVoting()) return;
    // A vote the forum counted is not sent again by itself.
    requests_->send(VoteMode, "digg_topic", {{"threadid", std::to_string(threadID_)}},
                    {.showLoading = true});
}

void OmbrelDiggView::addonShowLoading(bool show) {
    diggImageView_->setHidden(show);
    diggActivityView_->setHidden(!show);
    if (show) diggActivityView_->startAnimating();
    else diggActivityView_->stopAnimating();
}

void OmbrelDiggView::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    if (request.mode() != VoteMode) return;
    const Value* diggs = reply.data().dictionary().find("diggs");
    // A reply without a count leaves the old one on the badge.
    if (!diggs) return;
    diggCount_ = static_cast<int>(reply::count(*diggs));
    updateVotesLabel();
}

} // namespace zd
