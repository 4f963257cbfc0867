/*
 * Builds a full-screen preview of one picked picture and hands the picture and its caption back to
 * the album screen for upload. setImage() is the real set-up step: it stores the picture and
 * creates the views, so the caller runs it before presenting the screen. The caption lives in
 * caption_, which the editor fills and the label mirrors. Cancel and Upload both dismiss the
 * screen; Upload then calls doImageUpload() on the album screen, which is held weakly.
 */
#include "screens/profile/ProfilePhotosPhotosPreviewViewController.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIToolbar.h"
#include "screens/profile/ProfilePhotosPhotosViewController.h"

namespace zd {

namespace {

// Height of the toolbar and of the caption strip alike. On a view 460 high the picture gets 460 -
// 88 = 372, the caption strip starts at 372 and the toolbar at 416.
constexpr CGFloat RowHeight = 44;

} // namespace

ProfilePhotosPhotosPreviewViewController::ProfilePhotosPhotosPreviewViewController() = default;

// Asking for view() here loads it if it is not loaded yet. Each call adds new views and takes none
// away, so one instance serves one picture.
void ProfilePhotosPhotosPreviewViewController::setImage(const Ref<UIImage>& image) {
    image_ = image;
    view()->setBackgroundColor(UIColor::blackColor());
    const CGRect bounds = view()->bounds();
    const CGFloat width = bounds.size.width, height = bounds.size.height;

    // Built for the bounds the screen has now; each part keeps its place
    // by its autoresizing when the screen is shown at its full height and
    // at every turn: the picture takes what the caption strip and the
    // toolbar leave.
    auto imageView = make<UIImageView>(CGRectMake(0, 0, width, height - 2 * RowHeight));
    imageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    imageView->setContentMode(UIViewContentModeScaleAspectFit);
    imageView->setBackgroundColor(UIColor::clearColor());
    imageView->setImage(image);
    view()->addSubview(imageView);

    Ref<ProfilePhotosPhotosPreviewViewController> me = self<ProfilePhotosPhotosPreviewViewController>();
    auto toolbar = make<UIToolbar>(CGRectMake(0, height - RowHeight, width, RowHeight));
    toolbar->setTag(ToolbarTag);
    toolbar->setBarStyle(UIBarStyleBlackOpaque);
    toolbar->setTintColor(nullptr);
    toolbar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    toolbar->setItems(
        {make<UIBarButtonItem>(localizedString("Cancel"), UIBarButtonItemStyleBordered,
                               UIAction(me, &ProfilePhotosPhotosPreviewViewController::cancelPressed)),
         make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace),
         make<UIBarButtonItem>(localizedString("Edit Caption"), UIBarButtonItemStyleBordered,
                               UIAction(me, &ProfilePhotosPhotosPreviewViewController::showCaptionEditor)),
         make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace),
         make<UIBarButtonItem>(localizedString("Upload"), UIBarButtonItemStyleDone,
                               UIAction(me, &ProfilePhotosPhotosPreviewViewController::uploadPressed))});

    captionLabel_ = make<UILabel>(CGRectMake(0, height - 2 * RowHeight, width, RowHeight));
    captionLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    captionLabel_->setTag(CaptionTag);
    captionLabel_->setText(caption_);
    captionLabel_->setFont(UIFont::boldSystemFontOfSize(LTIsPad() ? 20 : 14));
    captionLabel_->setTextColor(UIColor::whiteColor());
    captionLabel_->setBackgroundColor(UIColor::blackColor());
    captionLabel_->setTextAlignment(UITextAlignment::Center);
    captionLabel_->setAdjustsFontSizeToFitWidth(true);
    captionLabel_->setShadowColor(UIColor::blackColor()->colorWithAlphaComponent(0.35));
    captionLabel_->setShadowOffset(CGSizeMake(2, 2));
    view()->addSubview(captionLabel_);
    view()->addSubview(toolbar);
}

void ProfilePhotosPhotosPreviewViewController::cancelPressed() { dismissModalViewControllerAnimated(true); }

void ProfilePhotosPhotosPreviewViewController::showCaptionEditor() {
    // A new editor for each tap, filled with the present caption so the person edits it rather
    // than starting over.
    editor_ = make<LTPostController>();
    editor_->setDelegate(weakSelf<ProfilePhotosPhotosPreviewViewController>());
    editor_->textView()->setText(caption_);
    editor_->showInView(view(), true);
}

void ProfilePhotosPhotosPreviewViewController::postControllerDidPostTextWithResult(LTPostController&, const std::string& text,
                                                                                  const Ref<Object>&) {
    // caption_ is the copy that gets uploaded; the label just shows it. An empty text replaces an
    // earlier caption too.
    caption_ = text;
    if (captionLabel_) captionLabel_->setText(caption_);
}

void ProfilePhotosPhotosPreviewViewController::uploadPressed() {
    // Held: dismissing lets go of this screen.
    Ref<ProfilePhotosPhotosPreviewViewController> keep = self<ProfilePhotosPhotosPreviewViewController>();
    // Taken as a strong reference before dismissing, so the album screen lasts through the call
    // below. If it has already gone, the picture is dropped without an upload.
    Ref<ProfilePhotosPhotosViewController> photos = profilePhotosPhotosViewController();
    dismissModalViewControllerAnimated(true);
    // caption_ is a plain string, so the optional parameter has a value here even when no caption
    // was typed, and an empty caption is sent.
    if (photos) photos->doImageUpload(image_, caption_);
}

} // namespace zd
