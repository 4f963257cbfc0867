#include "lattice/views/LTView.h"

#include "lattice/style/LTLayout.h"
#include "lattice/style/LTStyleContext.h"

namespace zd {

LTView::LTView() : LTView(CGRectZero) {}

LTView::LTView(CGRect frame) : UIView(frame) {
    setContentMode(UIViewContentModeRedraw);
}

void LTView::setStyle(Ref<LTStyle> style) {
    if (style == style_) return;
    style_ = std::move(style);
    setNeedsDisplay();
}

void LTView::drawContent(CGRect) {}

Ref<LTStyleContext> LTView::makeStyleContext(CGRect frame, Ref<UIFont> font) const {
    auto context = make<LTStyleContext>();
    // The chain calls back into the view while it draws; the view is alive
    // for the whole call, so the shared reference is only borrowed.
    context->setDelegate(const_cast<LTView*>(this)->self<LTView>());
    context->setFrame(frame);
    context->setContentFrame(frame);
    context->setFont(std::move(font));
    return context;
}

void LTView::drawRect(CGRect) {
    if (!style_) {
        drawContent(bounds());
        return;
    }
    auto context = makeStyleContext(bounds(), nullptr);
    style_->draw(*context);
    if (!context->didDrawContent()) drawContent(bounds());
}

void LTView::layoutSubviews() {
    if (layout_) layout_->layoutSubviews(subviews(), *this);
}

CGSize LTView::sizeThatFits(CGSize) const {
    if (!style_) return CGSizeZero;
    auto context = makeStyleContext(bounds(), nullptr);
    return style_->addToSize(CGSizeZero, *context);
}

} // namespace zd
