// LTPhotoView: one page of the photo browser.
//
// It shows the best version of its photo that can be had (a cached large
// or small image at once, a thumbnail from the network, then the large
// image when the browser asks), and lays over it a caption and a status
// line just above the toolbar and a spinner while something loads. The
// view is sized to the fitted photo by the scroller, but the texts are
// placed against the screen, so they stay put while the photo zooms. An
// image is drawn whole, fitted inside the view; the first large image
// teaches a photo of unknown size its size (a thumbnail may be a square cut
// from the photo, so it teaches nothing).
#pragma once

#include "lattice/views/LTImageView.h"

#include <optional>
#include <string>

namespace zd {

class LTLabel;
class LTPhoto;
class LTStyle;
class UIActivityIndicatorView;

class LTPhotoView : public LTImageView {
public:
    explicit LTPhotoView(CGRect frame = CGRectZero);

    const Ref<LTPhoto>& photo() const { return photo_; }
    // A new photo (or none) drops what loads; the same one only refreshes
    // the spinner or the status.
    void setPhoto(const Ref<LTPhoto>& photo);
    const Ref<LTStyle>& captionStyle() const { return captionStyle_; }
    void setCaptionStyle(Ref<LTStyle> style) { captionStyle_ = std::move(style); }
    bool hidesExtras() const { return hidesExtras_; }
    void setHidesExtras(bool hides);
    bool hidesCaption() const { return hidesCaption_; }
    void setHidesCaption(bool hides);
    int photoVersion() const { return photoVersion_; }

    // Starts loading the version; false when the photo has no address for
    // it, or the network is not allowed and the cache has no image of it.
    bool loadVersion(int version, bool fromNetwork);
    // The cached large, else the cached small, else the thumbnail (from the
    // network when allowed); whether one was started.
    bool loadPreview(bool fromNetwork);
    void loadImage();

    void showCaption(const std::optional<std::string>& caption);
    // Below 0 stops the spinner; 0 and above shows it.
    void showProgress(float progress);
    void showStatus(const std::optional<std::string>& text);

    const Ref<UIActivityIndicatorView>& statusSpinner() const { return statusSpinner_; }
    const Ref<LTLabel>& statusLabel() const { return statusLabel_; }
    const Ref<LTLabel>& captionLabel() const { return captionLabel_; }

    void layoutSubviews() override;

protected:
    void setImage(Ref<UIImage> image) override;
    void imageViewDidStartLoad() override;
    void imageViewDidLoadImage(const Ref<UIImage>& image) override;
    void imageViewDidFailLoadWithError(const Error* error) override;

private:
    bool sourceIsLoading() const;
    CGFloat extraAlpha(bool shown) const { return shown && !hidesExtras_ ? 1 : 0; }
    CGFloat captionAlpha() const { return hidesExtras_ || hidesCaption_ ? 0 : 1; }

    Ref<LTPhoto> photo_;
    Ref<UIActivityIndicatorView> statusSpinner_;
    Ref<LTLabel> statusLabel_;
    Ref<LTLabel> captionLabel_;
    Ref<LTStyle> captionStyle_;
    int photoVersion_ = 0;
    bool hidesExtras_ = false;
    bool hidesCaption_ = false;
};

} // namespace zd
