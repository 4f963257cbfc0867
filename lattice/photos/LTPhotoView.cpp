/*
 * Runs one photo page as a small state machine on top of LTImageView. Choosing a photo or a
 * version sets the address to load, and the load hooks then report back and switch the spinner,
 * status and caption. showProgress and showStatus call each other so that a status text takes the
 * place of both spinner and caption. The three overlay views are made on first need, so code that
 * touches them tests for null, and layoutSubviews places them.
 */
#include "lattice/photos/LTPhotoView.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/core/LTCoreFunctions.h"
#include "lattice/photos/LTPhotoSource.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTLabel.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"

#include <cmath>

namespace zd {

LTPhotoView::LTPhotoView(CGRect frame) : LTImageView(frame) {
    // The texts are placed against the screen and can lie outside a view smaller than it; clipping
    // would cut them off.
    setClipsToBounds(false);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

bool LTPhotoView::sourceIsLoading() const {
    Ref<LTPhotoSource> source = photo_ ? photo_->photoSource() : nullptr;
    return source && source->isLoading();
}

void LTPhotoView::setPhoto(const Ref<LTPhoto>& photo) {
    // Passing null resets the page even when it has no photo already.
    if (!photo || photo != photo_) {
        photo_ = photo;
        photoVersion_ = LTPhotoVersionNone;
        // With an empty path the early return in setImage does not apply, so the default image can
        // replace the old photo.
        setUrlPath({});
        showCaption(photo_ ? photo_->caption() : std::nullopt);
    }
    if (!photo_ || sourceIsLoading())
        showProgress(0);
    else
        showStatus(std::nullopt);
}

bool LTPhotoView::loadVersion(int version, bool fromNetwork) {
    if (!photo_) return false;
    std::string url = photo_->URLForVersion(version);
    if (url.empty()) return false;
    // Every false return comes before any state changes, so loadPreview can try one version after
    // another without disturbing what shows.
    if (!fromNetwork && !LTURLCache::sharedCache()->imageForURL(url)) return false;
    // Recorded before the path is set, so that imageViewDidLoadImage reads the right version even
    // if the image arrives during that call.
    photoVersion_ = version;
    setUrlPath(url);
    return true;
}

bool LTPhotoView::loadPreview(bool fromNetwork) {
    // Stops at the first version that starts. With the large image uncached and the small one
    // cached, the small one is shown and the thumbnail is never asked for.
    return loadVersion(LTPhotoVersionLarge, false) || loadVersion(LTPhotoVersionSmall, false) ||
           loadVersion(LTPhotoVersionThumbnail, fromNetwork);
}

void LTPhotoView::loadImage() {
    if (!photo_) return;
    photoVersion_ = LTPhotoVersionLarge;
    setUrlPath(photo_->URLForVersion(LTPhotoVersionLarge));
}

void LTPhotoView::showCaption(const std::optional<std::string>& caption) {
    if (caption && !captionLabel_) {
        captionLabel_ = make<LTLabel>();
        // The style is read only when the label is made, so setCaptionStyle must come before the
        // first caption to have an effect.
        Ref<LTStyle> style = captionStyle_;
        if (!style)
            if (auto sheet = LTStyleSheet::globalStyleSheet()) style = sheet->styleWithSelector("photoCaption");
        captionLabel_->setStyle(style);
        captionLabel_->setOpaque(false);
        captionLabel_->setBackgroundColor(UIColor::clearColor());
        captionLabel_->setAlpha(captionAlpha());
        addSubview(captionLabel_);
    }
    // A photo without a caption empties the label rather than removing it; layoutSubviews then
    // gives it a zero frame.
    if (captionLabel_) captionLabel_->setText(caption.value_or(std::string()));
    setNeedsLayout();
}

void LTPhotoView::showProgress(float progress) {
    if (progress < 0) {
        if (statusSpinner_) {
            statusSpinner_->stopAnimating();
            statusSpinner_->setHidden(true);
        }
        // A status text and the caption share the same place above the toolbar, so the caption
        // returns only when no status is set.
        if (captionLabel_) captionLabel_->setHidden(statusLabel_ && !statusLabel_->text().empty());
        return;
    }
    if (!statusSpinner_) {
        statusSpinner_ = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
        statusSpinner_->sizeToFit();
        // Taken from the current flags, so a spinner made while extras are hidden stays invisible.
        statusSpinner_->setAlpha(extraAlpha(true));
        addSubview(statusSpinner_);
    }
    statusSpinner_->startAnimating();
    statusSpinner_->setHidden(false);
    // Clearing the status does not call back into showProgress, just as stopping the spinner does
    // not call showStatus; this keeps the two from recursing without end.
    showStatus(std::nullopt);
    setNeedsLayout();
}

void LTPhotoView::showStatus(const std::optional<std::string>& text) {
    // An empty string still counts as a status and hides the caption; only nullopt clears it.
    if (text) {
        if (!statusLabel_) {
            statusLabel_ = make<LTLabel>();
            if (auto sheet = LTStyleSheet::globalStyleSheet())
                statusLabel_->setStyle(sheet->styleWithSelector("photoStatusLabel"));
            statusLabel_->setOpaque(false);
            statusLabel_->setBackgroundColor(UIColor::clearColor());
            statusLabel_->setAlpha(extraAlpha(true));
            addSubview(statusLabel_);
        }
        statusLabel_->setText(*text);
        statusLabel_->setHidden(false);
        showProgress(-1);
        setNeedsLayout();
        if (captionLabel_) captionLabel_->setHidden(true);
        return;
    }
    if (statusLabel_) {
        statusLabel_->setText({});
        statusLabel_->setHidden(true);
    }
    if (captionLabel_) captionLabel_->setHidden(false);
}

void LTPhotoView::setHidesExtras(bool hides) {
    if (hides == hidesExtras_) return;
    // Set before apply runs, since the alpha helpers read it.
    hidesExtras_ = hides;
    auto apply = [this] {
        if (statusSpinner_) statusSpinner_->setAlpha(extraAlpha(true));
        if (statusLabel_) statusLabel_->setAlpha(extraAlpha(true));
        if (captionLabel_) captionLabel_->setAlpha(captionAlpha());
    };
    // Extras come back gently after a zoom; they leave at once so they do
    // not swim over the moving photo.
    if (!hides)
        UIView::animateWithDuration(ltkDefaultFastTransitionDuration, apply);
    else
        apply();
}

void LTPhotoView::setHidesCaption(bool hides) {
    hidesCaption_ = hides;
    // Hidden extras win: turning the caption back on during a zoom leaves its alpha at 0 until
    // setHidesExtras(false).
    if (captionLabel_) captionLabel_->setAlpha(captionAlpha());
}

void LTPhotoView::setImage(Ref<UIImage> image) {
    // The large image failing (or being asked for again) must not throw
    // away a preview that already shows.
    if (image && image == defaultImage() && photo_ && !urlPath().empty() &&
        urlPath() == photo_->URLForVersion(LTPhotoVersionLarge))
        return;
    // Fitted, not filled: a preview of another shape than the photo (a
    // square thumbnail), or a photo whose size is not known yet, stays
    // whole inside the page rather than spilling into the next one.
    setContentMode(image && image == defaultImage() ? UIViewContentModeCenter : UIViewContentModeScaleAspectFit);
    LTImageView::setImage(std::move(image));
}

void LTPhotoView::imageViewDidStartLoad() { showProgress(0); }

void LTPhotoView::imageViewDidLoadImage(const Ref<UIImage>& image) {
    // While the source itself still loads, the spinner stays on even though an image has arrived.
    if (!sourceIsLoading()) {
        showProgress(-1);
        showStatus(std::nullopt);
    }
    // Only the large image shows the photo whole; a thumbnail may be a
    // square cut from it.
    if (photo_ && image && photoVersion_ == LTPhotoVersionLarge && photo_->size().width == 0) {
        // A width of 0 means unknown, so a size the photo already has is never overwritten. The
        // parent is laid out again because it fits this page to the photo's size.
        photo_->setSize(image->size());
        if (auto parent = superview()) parent->setNeedsLayout();
    }
}

void LTPhotoView::imageViewDidFailLoadWithError(const Error* error) {
    // Clears any older status first; showStatus then stops the spinner again when there is an
    // error to describe.
    showProgress(0);
    if (error) showStatus(LTDescriptionForError(*error));
}

void LTPhotoView::layoutSubviews() {
    LTImageView::layoutSubviews();
    const CGRect screen = LTScreenBounds();
    const CGRect bounds = this->bounds();
    const CGFloat toolbar = LTToolbarHeight();
    const CGFloat cx = bounds.origin.x + bounds.size.width / 2;
    const CGFloat cy = bounds.origin.y + bounds.size.height / 2;

    // A text sits just above the toolbar, however large the photo is drawn.
    auto placeText = [&](const Ref<LTLabel>& label) {
        if (!label) return;
        if (label->text().empty()) {
            label->setFrame(CGRectZero);
            return;
        }
        // The height limit is large enough to be no limit in practice, so the text wraps at the
        // screen's width and reports the height it needs.
        CGFloat height = label->sizeThatFits(CGSizeMake(screen.size.width, 100000)).height;
        // Assumes the view is centred on the screen. With a 480 high screen, a 240 high view, a 44
        // toolbar and a 20 high text, y is 120 + (240 - 64) = 296. The view's top is at 120 on the
        // screen, so the text ends at 436, right on the toolbar.
        label->setFrame(CGRectMake(cx - screen.size.width / 2,
                                   cy + std::floor(screen.size.height / 2 - (height + toolbar)), screen.size.width,
                                   height));
    };
    // The texts go first because the spinner's place depends on the caption's new frame.
    placeText(statusLabel_);
    placeText(captionLabel_);

    if (statusSpinner_) {
        CGSize spinner = statusSpinner_->frame().size;
        CGFloat top;
        if (captionLabel_ && captionLabel_->frame().size.height > 0) {
            // Leaves half a spinner's height between spinner and caption: a caption at 296 and a
            // spinner 36 high give 296 - 54 = 242.
            top = captionLabel_->frame().origin.y - std::floor(1.5 * spinner.height);
        } else {
            CGFloat imageHeight = defaultImage() ? defaultImage()->size().height : 0;
            // Without a caption the spinner goes half its height below the centred default image.
            // With a 480 high screen, a 240 high view, a 100 high image and a 36 high spinner, top
            // is 290 - 120 + 18 = 188, and the image ends at 170.
            top = (screen.size.height / 2 + imageHeight / 2) -
                  std::floor(screen.size.height / 2 - bounds.size.height / 2) + std::floor(spinner.height / 2);
        }
        statusSpinner_->setFrame(CGRectMake(bounds.origin.x + std::floor(bounds.size.width / 2 - spinner.width / 2),
                                            top, spinner.width, spinner.height));
    }
}

} // namespace zd
