// LTStyleContext: what the links of one style chain share while it draws or
// is measured.
//
// Links read the frame (the element's outline, which borders and insets
// shrink), the content frame (the area for text and images, which paddings
// and shapes shrink), the shape that fills and borders follow, and the
// font; they change them for the links after them, and a link that draws
// the owner's content says so in didDrawContent. A context lives for one
// draw or one measurement. The delegate is the chain's owner and is not
// owned.
#pragma once

#include "lattice/style/LTStyle.h"

namespace zd {

class LTShape;
class UIFont;

class LTStyleContext : public Object {
public:
    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame) { frame_ = frame; }
    CGRect contentFrame() const { return contentFrame_; }
    void setContentFrame(CGRect frame) { contentFrame_ = frame; }

    // Never null: unset, it is the shared rectangle (kept from then on).
    const Ref<LTShape>& shape();
    void setShape(Ref<LTShape> shape) { shape_ = std::move(shape); }

    const Ref<UIFont>& font() const { return font_; }
    void setFont(Ref<UIFont> font) { font_ = std::move(font); }

    bool didDrawContent() const { return didDrawContent_; }
    void setDidDrawContent(bool drawn) { didDrawContent_ = drawn; }

    Ref<LTStyleDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<LTStyleDelegate>& delegate) { delegate_ = delegate; }

private:
    CGRect frame_{}, contentFrame_{};
    Ref<LTShape> shape_;
    Ref<UIFont> font_;
    bool didDrawContent_ = false;
    Weak<LTStyleDelegate> delegate_;
};

} // namespace zd
