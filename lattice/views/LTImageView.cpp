#include "lattice/views/LTImageView.h"

#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLResponse.h"
#include "lattice/style/LTImageAdditions.h"
#include "lattice/style/LTPartStyle.h"
#include "lattice/style/LTShape.h"
#include "lattice/style/LTStyleContext.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <cmath>

namespace zd {

LTImageView::LTImageView(CGRect frame) : LTView(frame) {}

LTImageView::~LTImageView() {
    if (request_) {
        // The request must not report to a view that is going away.
        auto request = std::move(request_);
        request->cancel();
    }
}

void LTImageView::setUrlPath(const std::string& urlPath) {
    // The same address while its image shows, or while it is loading, is
    // not loaded again.
    if ((image_ || request_) && urlPath == urlPath_) return;
    stopLoading();
    urlPath_ = urlPath;
    if (urlPath_.empty())
        setImage(defaultImage_);
    else
        reload();
}

void LTImageView::reload() {
    if (request_ || urlPath_.empty()) return;
    if (auto cached = LTURLCache::sharedCache()->imageForURL(urlPath_)) {
        setImage(cached);
        return;
    }
    auto request = LTURLRequest::requestWithURL(urlPath_, self<LTImageView>());
    request->setResponse(make<LTURLImageResponse>());
    // Held from now, not only from the loader's start call, so that a second
    // setUrlPath before the load starts cancels this one instead of
    // starting another.
    request_ = request;
    if (!request->send() && defaultImage_ && image_ != defaultImage_) setImage(defaultImage_);
}

void LTImageView::stopLoading() {
    if (request_) request_->cancel();
}

void LTImageView::unsetImage() {
    stopLoading();
    setImage(nullptr);
}

void LTImageView::setStyle(Ref<LTStyle> style) {
    if (style == this->style()) return;
    LTView::setStyle(std::move(style));
    setNeedsDisplay();
}

void LTImageView::drawRect(CGRect rect) {
    // The platform's layers keep no bitmap contents, so an unstyled view
    // draws its image in its own pass.
    if (style())
        LTView::drawRect(rect);
    else
        drawContent(bounds());
}

void LTImageView::drawContent(CGRect rect) {
    const Ref<UIImage>& image = image_ ? image_ : defaultImage_;
    if (image) drawInRectContentMode(*image, rect, contentMode());
}

bool LTImageView::drawLayerWithStyle(LTStyleContext& context, LTStyle& style) {
    if (!dynamic_cast<LTContentStyle*>(&style)) return false;
    CGContext* graphics = UIGraphicsGetCurrentContext();
    if (!graphics) return true;
    graphics->saveGState();
    context.shape()->addToPath(context.frame());
    graphics->clip();
    drawContent(context.frame());
    graphics->restoreGState();
    return true;
}

void LTImageView::requestDidStartLoad(LTURLRequest& request) {
    request_ = request.self<LTURLRequest>();
    imageViewDidStartLoad();
    if (auto delegate = delegate_.lock()) delegate->imageViewDidStartLoad(*this);
}

void LTImageView::requestDidFinishLoad(LTURLRequest& request) {
    auto response = std::dynamic_pointer_cast<LTURLImageResponse>(request.response());
    request_ = nullptr;
    if (response) setImage(response->image());
}

void LTImageView::requestDidFailLoadWithError(LTURLRequest&, const Error& error) { failed(&error); }

void LTImageView::requestDidCancelLoad(LTURLRequest&) { failed(nullptr); }

void LTImageView::failed(const Error* error) {
    request_ = nullptr;
    imageViewDidFailLoadWithError(error);
    if (auto delegate = delegate_.lock()) delegate->imageViewDidFailLoadWithError(*this, error);
}

void LTImageView::setImage(Ref<UIImage> image) {
    if (image == image_) return;
    image_ = std::move(image);
    setNeedsDisplay();

    CGRect frame = this->frame();
    CGSize size = image_ ? image_->size() : CGSizeZero;
    if (autoresizesToImage_) {
        frame.size = size;
        setFrame(frame);
    } else if (size.width > 0 && size.height > 0) {
        // An image without area cannot give a proportion; the frame stays.
        if (frame.size.width == 0 && frame.size.height == 0)
            frame.size = size;
        else if (frame.size.height == 0)
            frame.size.height = std::floor(size.height / size.width * frame.size.width);
        else if (frame.size.width == 0)
            frame.size.width = std::floor(size.width / size.height * frame.size.height);
        setFrame(frame);
    }

    if (!defaultImage_ || image_ != defaultImage_) {
        imageViewDidLoadImage(image_);
        if (auto delegate = delegate_.lock()) delegate->imageViewDidLoadImage(*this, image_);
    }
}

} // namespace zd
