// LTView: a view painted by a style chain and laid out by a layout object.
//
// Buttons, labels, image views, tab bars and the text editor derive from it.
// Without a style it draws only its drawContent hook; with one, the chain
// paints the view and the hook runs where no link drew the content. A set
// layout places the subviews in every layout pass.
#pragma once

#include "lattice/style/LTStyle.h"
#include "platform/ui/UIView.h"

namespace zd {

class LTLayout;
class LTStyleContext;
class UIFont;

class LTView : public UIView, public LTStyleDelegate {
public:
    LTView();
    explicit LTView(CGRect frame);

    const Ref<LTStyle>& style() const { return style_; }
    virtual void setStyle(Ref<LTStyle> style);
    const Ref<LTLayout>& layout() const { return layout_; }
    void setLayout(Ref<LTLayout> layout) { layout_ = std::move(layout); }

    // The content the chain leaves to the view; empty here.
    virtual void drawContent(CGRect rect);

    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    void layoutSubviews() override;
    // What the style chain adds around no content; zero without a style.
    CGSize sizeThatFits(CGSize size) const override;

protected:
    // A context for one draw or measurement, delegated to this view.
    Ref<LTStyleContext> makeStyleContext(CGRect frame, Ref<UIFont> font) const;

private:
    Ref<LTStyle> style_;
    Ref<LTLayout> layout_;
};

} // namespace zd
