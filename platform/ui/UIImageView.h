// UIImageView: shows an image placed by the view's content mode (scaled to
// fill by default, fitted, filled, centred or pinned to an edge).
//
// A highlighted image replaces the image while the view is highlighted (a
// table cell's selection). Image views take no touches unless told to.
#pragma once

#include "platform/ui/UIView.h"

namespace zd {

class UIImage;

class UIImageView : public UIView {
public:
    UIImageView();
    explicit UIImageView(CGRect frame);
    // Sized to the image.
    explicit UIImageView(const Ref<UIImage>& image);

    const Ref<UIImage>& image() const { return image_; }
    void setImage(const Ref<UIImage>& image);
    const Ref<UIImage>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const Ref<UIImage>& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // Where the image lands in bounds for the content mode.
    CGRect imageRectForBounds(CGRect bounds) const;

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    Ref<UIImage> image_;
    Ref<UIImage> highlightedImage_;
    bool highlighted_ = false;
};

} // namespace zd
