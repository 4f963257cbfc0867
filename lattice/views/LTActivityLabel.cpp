/*
 * Builds a spinner and a text inside a bezel view and places them by hand. A table turns the style
 * into fonts, colours and spinner, read once by the constructor and again at layout for the
 * spinner's size. Changing the text or font, or adding the progress bar, only marks the view for
 * layout; layoutSubviews() then measures everything anew and centres it. Progress reaches the bar
 * either directly or through a repeating timer that lives until the bar has caught up or the label
 * goes away.
 */
#include "lattice/views/LTActivityLabel.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTView.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIProgressView.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr CGFloat kSpacing = 6;
constexpr CGFloat kLargeSpinner = 24;

// What sets one style apart from another, apart from the view's own background and whether the
// bezel hugs its content.
struct Look {
    const char* bezelStyle; // nullptr: none
    bool largeSpinner;
    UIActivityIndicatorViewStyle spinner;
    bool banner;   // the banner font
    bool darkText; // tableActivityTextColor, else white
    bool shadow;
};

// The style's number is the row, so the rows must keep the order of the enum: 4 gives the
// "blackBanner" row. A number outside the enum is clamped to the nearest end, so 9 is drawn like
// 6.
const Look& lookOf(LTActivityLabelStyle style) {
    static const Look looks[] = {
        {nullptr, false, UIActivityIndicatorViewStyleWhite, false, false, false},
        {nullptr, false, UIActivityIndicatorViewStyleGray, false, true, false},
        {nullptr, true, UIActivityIndicatorViewStyleWhiteLarge, false, false, true},
        {"blackBezel", true, UIActivityIndicatorViewStyleWhiteLarge, false, false, true},
        {"blackBanner", false, UIActivityIndicatorViewStyleWhite, true, false, true},
        {"whiteBezel", false, UIActivityIndicatorViewStyleGray, false, true, false},
        {nullptr, false, UIActivityIndicatorViewStyleGray, false, true, false},
    };
    return looks[std::clamp(static_cast<int>(style), 0, 6)];
}

// Decides the padding and bezel size in layoutSubviews() and the extra height in sizeThatFits(),
// so the two agree.
bool hugsContent(LTActivityLabelStyle style) {
    return style == LTActivityLabelStyleBlackBezel || style == LTActivityLabelStyleWhiteBezel;
}

Ref<UIColor> ownBackground(LTActivityLabelStyle style) {
    switch (style) {
    case LTActivityLabelStyleBlackBox: return UIColor::colorWithWhite(0, 0.8);
    case LTActivityLabelStyleWhiteBox: return UIColor::whiteColor();
    default: return UIColor::clearColor();
    }
}

} // namespace

LTActivityLabel::LTActivityLabel(CGRect frame, LTActivityLabelStyle style, const std::string& text)
    : UIView(frame), style_(style) {
    const Look& look = lookOf(style);
    auto& sheet = LTSheet();

    bezelView_ = make<LTView>();
    if (look.bezelStyle) bezelView_->setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector(look.bezelStyle));
    bezelView_->setBackgroundColor(UIColor::clearColor());
    setBackgroundColor(ownBackground(style));
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    label_ = make<UILabel>();
    label_->setText(text);
    label_->setBackgroundColor(UIColor::clearColor());
    label_->setLineBreakMode(UILineBreakMode::TailTruncation);
    label_->setFont(look.banner ? sheet.activityBannerFont() : sheet.activityLabelFont());
    label_->setTextColor(look.darkText ? sheet.tableActivityTextColor() : UIColor::whiteColor());
    if (look.shadow) {
        label_->setShadowColor(UIColor::colorWithWhite(0, 0.3));
        label_->setShadowOffset(CGSizeMake(1, 1));
    }

    activityIndicator_ = make<UIActivityIndicatorView>(look.spinner);
    if (look.largeSpinner) activityIndicator_->setFrame(CGRectMake(0, 0, kLargeSpinner, kLargeSpinner));

    addSubview(bezelView_);
    // Spinner and text are children of the bezel, so their frames are in its coordinates and move
    // with it.
    bezelView_->addSubview(activityIndicator_);
    bezelView_->addSubview(label_);
    activityIndicator_->startAnimating();
}

LTActivityLabel::LTActivityLabel(CGRect frame, LTActivityLabelStyle style) : LTActivityLabel(frame, style, {}) {}
LTActivityLabel::LTActivityLabel(LTActivityLabelStyle style) : LTActivityLabel(CGRectZero, style, {}) {}
LTActivityLabel::LTActivityLabel(CGRect frame) : LTActivityLabel(frame, LTActivityLabelStyleWhiteBox, {}) {}

// The timer repeats, so it is invalidated here rather than left ticking for a label that is gone.
LTActivityLabel::~LTActivityLabel() { stopTimer(); }

const std::string& LTActivityLabel::text() const { return label_->text(); }

void LTActivityLabel::setText(const std::string& text) {
    label_->setText(text);
    setNeedsLayout();
}

const Ref<UIFont>& LTActivityLabel::font() const { return label_->font(); }

void LTActivityLabel::setFont(const Ref<UIFont>& font) {
    label_->setFont(font);
    setNeedsLayout();
}

bool LTActivityLabel::isAnimating() const { return activityIndicator_->isAnimating(); }

void LTActivityLabel::setIsAnimating(bool animating) {
    if (animating)
        activityIndicator_->startAnimating();
    else
        activityIndicator_->stopAnimating();
}

std::string LTActivityLabel::visibleText() const { return label_->text(); }

void LTActivityLabel::setProgress(float progress) {
    progress_ = progress;
    // The bar starts at 0, so a smoothed first value is climbed to from there. It also makes the
    // content taller, hence the new layout.
    if (!progressView_) {
        progressView_ = make<UIProgressView>(UIProgressViewStyleDefault);
        progressView_->setProgress(0);
        bezelView_->addSubview(progressView_);
        setNeedsLayout();
    }
    if (!smoothesProgress_) {
        progressView_->setProgress(progress);
        return;
    }
    if (smoothTimer_) return; // the running timer reads the new target
    // The label owns the timer, and the timer owns this closure. A strong reference here would
    // close the circle and keep the label alive.
    Weak<LTActivityLabel> weak = self<LTActivityLabel>();
    smoothTimer_ = Timer::scheduled(0.01, true, [weak](Timer&) {
        if (auto label = weak.lock()) label->smoothTick();
    });
}

// Runs every 0.01 s, so going from 0 to 0.25 takes about 25 steps, a quarter of a second. The
// target is read afresh at each step, which lets setProgress() move it while the timer runs.
void LTActivityLabel::smoothTick() {
    if (progressView_->progress() >= progress_) {
        stopTimer();
        return;
    }
    progressView_->setProgress(progressView_->progress() + 0.01f);
}

// Clearing the reference matters as much as invalidating: setProgress() starts a new timer only
// when there is none. Does nothing if no timer is running.
void LTActivityLabel::stopTimer() {
    if (!smoothTimer_) return;
    smoothTimer_->invalidate();
    smoothTimer_ = nullptr;
}

// One line of text plus the padding above and below, 15 each for the hugging bezels and 8 for the
// rest. A 17 point line gives 47 or 33. The width is handed back as given.
CGSize LTActivityLabel::sizeThatFits(CGSize size) const {
    CGFloat height = ltLineHeight(*label_->font()) + (hugsContent(style_) ? 30 : 16);
    if (progressView_) height += progressView_->frame().size.height + kSpacing;
    return CGSizeMake(size.width, height);
}

void LTActivityLabel::layoutSubviews() {
    CGSize textSize = sizeWithFont(label_->text(), label_->font());
    activityIndicator_->sizeToFit();
    // sizeToFit() has just replaced the size set in the constructor, so the large spinner is put
    // back to 24.
    if (lookOf(style_).largeSpinner) activityIndicator_->setFrame(CGRectMake(0, 0, kLargeSpinner, kLargeSpinner));
    // A stopped spinner takes no width. A running one is never taller than the text: 24 beside a
    // 17 point line becomes 17.
    CGFloat indicatorSize = activityIndicator_->isAnimating()
                                ? std::min(activityIndicator_->frame().size.height, textSize.height)
                                : 0;
    CGFloat progressHeight = progressView_ ? progressView_->sizeThatFits(CGSizeZero).height : 0;

    CGFloat contentWidth = indicatorSize + kSpacing + textSize.width;
    CGFloat contentHeight = std::max(textSize.height, indicatorSize);
    if (progressView_) contentHeight += progressHeight + kSpacing;

    CGSize own = bounds().size;
    CGFloat padding = 8, margin = 0;
    CGRect bezel = CGRectMake(0, 0, own.width, own.height);
    if (hugsContent(style_)) {
        padding = 15;
        margin = 20;
        // The 30 is the padding of 15 on both sides. With a 17 point spinner and a text 100 by 17,
        // the content is 123 wide and the bezel 153 by 47.
        bezel.size = CGSizeMake(contentWidth + 30, contentHeight + 30);
    }
    CGFloat maxWidth = LTScreenBounds().size.width - margin;
    // On a 320 point screen a hugging bezel stops at 300. A 400 point text beside a 17 point
    // spinner then gets 300 - 23 - 30 = 247 and is cut off at its tail.
    if (bezel.size.width > maxWidth) {
        bezel.size.width = maxWidth;
        contentWidth = maxWidth - (indicatorSize + kSpacing);
    }
    CGFloat textWidth = std::min(textSize.width, bezel.size.width - (indicatorSize + kSpacing) - padding * 2);

    // Rounded down so that the bezel starts on a whole point.
    bezel.origin.x = std::floor(own.width / 2 - bezel.size.width / 2);
    bezel.origin.y = std::floor(own.height / 2 - bezel.size.height / 2);
    bezelView_->setFrame(bezel);

    CGFloat y = padding + std::floor((bezel.size.height - padding * 2) / 2 - contentHeight / 2);
    // The bar takes the top of the content, 6 points in from either side, and pushes spinner and
    // text down below it.
    if (progressView_) {
        if (style_ == LTActivityLabelStyleBlackBanner) y += 4;
        progressView_->setFrame(CGRectMake(kSpacing, y, bezel.size.width - 12, progressHeight));
        y += progressHeight + 5;
    }
    // The left edge of the text, with the spinner set back from it by its own width and the gap.
    // In the 153 wide bezel above, the text starts at 38 and the spinner at 15, just inside the
    // padding.
    CGFloat x = std::floor(bezel.size.width / 2 - contentWidth / 2 + indicatorSize + kSpacing);
    label_->setFrame(CGRectMake(x, y, textWidth, textSize.height));
    activityIndicator_->setFrame(CGRectMake(x - (indicatorSize + kSpacing), y, indicatorSize, indicatorSize));
}

} // namespace zd
