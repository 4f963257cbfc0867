// LTImageView: shows the image a URL names.
//
// The shared image cache answers first, so a cached image shows inside
// setUrlPath (table cells set up while scrolling show it in the same frame);
// otherwise the cached loader fetches it while the default image stands in.
// The view can size itself to its image and tells a delegate how the load
// went. With a style (a border, a shadow) it is drawn by the chain like any
// LTView, the image clipped to the chain's shape where its content link is.
#pragma once

#include "lattice/network/LTURLRequest.h"
#include "lattice/views/LTView.h"

#include <optional>
#include <string>

namespace zd {

class Error;
class LTImageView;
class UIImage;

// All optional.
class LTImageViewDelegate {
public:
    virtual ~LTImageViewDelegate() = default;
    virtual void imageViewDidStartLoad(LTImageView&) {}
    virtual void imageViewDidLoadImage(LTImageView&, const Ref<UIImage>&) {}
    // A null error reports a cancelled load.
    virtual void imageViewDidFailLoadWithError(LTImageView&, const Error*) {}
};

class LTImageView : public LTView, public LTURLRequestDelegate {
public:
    explicit LTImageView(CGRect frame = CGRectZero);
    ~LTImageView() override;

    const std::string& urlPath() const { return urlPath_; }
    // The same URL while its image shows does nothing; an empty one shows
    // the default image.
    void setUrlPath(const std::string& urlPath);
    const Ref<UIImage>& image() const { return image_; }
    const Ref<UIImage>& defaultImage() const { return defaultImage_; }
    void setDefaultImage(Ref<UIImage> image) { defaultImage_ = std::move(image); }
    bool autoresizesToImage() const { return autoresizesToImage_; }
    void setAutoresizesToImage(bool autoresizes) { autoresizesToImage_ = autoresizes; }
    // Not held.
    void setDelegate(const Ref<LTImageViewDelegate>& delegate) { delegate_ = delegate; }

    bool isLoading() const { return request_ != nullptr; }
    bool isLoaded() const { return image_ && image_ != defaultImage_; }
    void reload();
    void stopLoading();
    void unsetImage();

    void setStyle(Ref<LTStyle> style) override;
    void drawRect(CGRect rect) override;
    void drawContent(CGRect rect) override;
    bool drawLayerWithStyle(LTStyleContext& context, LTStyle& style) override;

    void requestDidStartLoad(LTURLRequest& request) override;
    void requestDidFinishLoad(LTURLRequest& request) override;
    void requestDidFailLoadWithError(LTURLRequest& request, const Error& error) override;
    void requestDidCancelLoad(LTURLRequest& request) override;

protected:
    // Hooks for subclasses, called just before the delegate.
    virtual void imageViewDidStartLoad() {}
    virtual void imageViewDidLoadImage(const Ref<UIImage>&) {}
    virtual void imageViewDidFailLoadWithError(const Error*) {}
    // Every image the view shows passes here (the default one too), so a
    // subclass may keep what it shows or change how it is drawn.
    virtual void setImage(Ref<UIImage> image);

private:
    void failed(const Error* error);

    Ref<LTURLRequest> request_;
    std::string urlPath_;
    Ref<UIImage> image_;
    Ref<UIImage> defaultImage_;
    bool autoresizesToImage_ = false;
    Weak<LTImageViewDelegate> delegate_;
};

} // namespace zd
