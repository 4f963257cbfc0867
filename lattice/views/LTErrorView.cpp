/*
 * Builds the image view and both labels once, in the constructor; afterwards only their contents
 * and frames change, and the button alone comes and goes with setAction. The texts and the image
 * live in those subviews, so the accessors read and write them there. Positions are worked out in
 * layoutSubviews: it measures the pieces, decides whether the image fits, adds up the height of
 * what shows and places it from the top down. A tap travels from the button to its superview,
 * which runs the stored action.
 */
#include "lattice/views/LTErrorView.h"

#include "lattice/views/LTSheetValues.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <cmath>
#include <limits>

namespace zd {

namespace {

// The gaps lie between neighbouring pieces of the block. kHPadding is what the subtitle's wrapping
// width gives up in total, so at least 10 on each side once it is centred.
constexpr CGFloat kTitleGap = 30;
constexpr CGFloat kSubtitleGap = 20;
constexpr CGFloat kHPadding = 20;
constexpr CGFloat kButtonGap = 20;
constexpr CGFloat kButtonHeight = 37;
constexpr CGFloat kButtonWidth = 160;

// The sheet is read once, here, so a label keeps the colour and font that were current when the
// view was made.
Ref<UILabel> makeLabel(const Ref<UIFont>& font) {
    auto label = make<UILabel>();
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(LTSheet().tableErrorTextColor());
    label->setFont(font);
    label->setTextAlignment(UITextAlignment::Center);
    label->setShadowColor(UIColor::colorWithWhite(0, 0.35));
    label->setShadowOffset(CGSizeMake(2, 2));
    return label;
}

// Keeps the view's size and rounds the left edge down to a whole point: a view 75 wide in a width
// of 320 lands at 122, not 122.5.
void centreAt(UIView& view, CGFloat width, CGFloat top) {
    CGRect frame = view.frame();
    frame.origin = CGPointMake(std::floor(width / 2 - frame.size.width / 2), top);
    view.setFrame(frame);
}

} // namespace

LTErrorView::LTErrorView(CGRect frame) : UIView(frame) {
    imageView_ = make<UIImageView>();
    imageView_->setContentMode(UIViewContentModeCenter);
    addSubview(imageView_);
    titleView_ = makeLabel(LTSheet().errorTitleFont());
    addSubview(titleView_);
    subtitleView_ = makeLabel(LTSheet().errorSubtitleFont());
    subtitleView_->setNumberOfLines(0);
    addSubview(subtitleView_);
}

// Goes through the frame constructor first, because the setters write straight into the subviews
// made there.
LTErrorView::LTErrorView(const std::string& title, const std::string& subtitle, const Ref<UIImage>& image)
    : LTErrorView() {
    setTitle(title);
    setSubtitle(subtitle);
    setImage(image);
}

const std::string& LTErrorView::title() const { return titleView_->text(); }
void LTErrorView::setTitle(const std::string& title) { titleView_->setText(title); }
const std::string& LTErrorView::subtitle() const { return subtitleView_->text(); }
void LTErrorView::setSubtitle(const std::string& subtitle) { subtitleView_->setText(subtitle); }
const Ref<UIImage>& LTErrorView::image() const { return imageView_->image(); }
void LTErrorView::setImage(const Ref<UIImage>& image) { imageView_->setImage(image); }

// The button is made once and reused, so calling this again swaps the title and the action without
// adding a second target. An empty title drops the action passed with it too.
void LTErrorView::setAction(const std::string& title, std::function<void()> action) {
    if (title.empty()) {
        if (actionButton_) actionButton_->removeFromSuperview();
        actionButton_ = nullptr;
        action_ = nullptr;
        setNeedsLayout();
        return;
    }
    action_ = std::move(action);
    if (!actionButton_) {
        actionButton_ = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        // The view is found from the button, so the action holds no pointer
        // that could outlive it.
        actionButton_->addTarget(UIAction([](Object* sender) {
                                     auto* button = dynamic_cast<UIView*>(sender);
                                     auto* notice = button ? dynamic_cast<LTErrorView*>(button->superviewPointer()) : nullptr;
                                     if (!notice || !notice->action_) return;
                                     // The action may take the notice away.
                                     Ref<LTErrorView> keep = notice->self<LTErrorView>();
                                     // Runs a copy, since the action may call setAction and
                                     // replace or clear the stored function while it is still
                                     // executing.
                                     std::function<void()> action = notice->action_;
                                     action();
                                 }),
                                 UIControlEventTouchUpInside);
        addSubview(actionButton_);
    }
    actionButton_->setTitle(title, UIControlStateNormal);
    setNeedsLayout();
}

void LTErrorView::layoutSubviews() {
    CGSize own = bounds().size;
    // The height is left unbounded so that the subtitle reports every line it needs at this width.
    CGSize subtitleSize = subtitleView_->sizeThatFits(CGSizeMake(own.width - kHPadding, std::numeric_limits<CGFloat>::max()));
    subtitleView_->setFrame(CGRectMake(0, 0, subtitleSize.width, subtitleSize.height));
    titleView_->sizeToFit();
    imageView_->sizeToFit();

    CGFloat imageHeight = imageView_->frame().size.height;
    CGFloat titleHeight = titleView_->frame().size.height;
    bool hasTitle = !titleView_->text().empty();
    bool hasSubtitle = !subtitleView_->text().empty();
    // Both gaps count here even when a text is empty. With an image 100 high, a title 20 and a
    // subtitle 40, the view must be taller than 210.
    bool showImage = imageView_->image() &&
                     own.height > imageHeight + titleHeight + subtitleSize.height + kTitleGap + kSubtitleGap;

    CGFloat total = showImage ? imageHeight : 0;
    if (hasTitle) total += (total > 0 ? kTitleGap : 0) + titleHeight;
    if (hasSubtitle) total += (total > 0 ? kSubtitleGap : 0) + subtitleSize.height;
    if (actionButton_) total += (total > 0 ? kButtonGap : 0) + kButtonHeight;

    // In a view 400 high, those sizes with a button give 100 + 30 + 20 + 20 + 40 + 20 + 37 = 267,
    // so the block starts at floor(200 - 133.5) = 66. The title follows at 196, the subtitle at
    // 236 and the button at 296.
    CGFloat top = std::floor(own.height / 2 - total / 2);
    imageView_->setHidden(!showImage);
    if (showImage) {
        centreAt(*imageView_, own.width, top);
        top += imageHeight + kTitleGap;
    }
    if (hasTitle) {
        centreAt(*titleView_, own.width, top);
        top += titleHeight + kSubtitleGap;
    }
    if (hasSubtitle) {
        centreAt(*subtitleView_, own.width, top);
        top += subtitleSize.height + kButtonGap;
    }
    if (actionButton_) {
        actionButton_->setFrame(CGRectMake(0, 0, kButtonWidth, kButtonHeight));
        centreAt(*actionButton_, own.width, top);
    }
}

} // namespace zd
