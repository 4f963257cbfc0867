// LTLauncherHighlightView: the launcher's spotlight.
//
// It covers the whole window in a dark veil with a round hole over one
// launcher button and a text above or below the hole, zooms in as it comes
// up, and ends on the next tap. A tap inside the hole also reaches the
// button beneath, as a tap on the item.
#pragma once

#include "platform/ui/UIView.h"

#include <string>

namespace zd {

class LTLauncherView;
class UILabel;

class LTLauncherHighlightView : public UIView {
public:
    explicit LTLauncherHighlightView(CGRect frame = CGRectZero);

    // The hole, in the overlay's (the window's) coordinates.
    CGRect highlightRect() const { return highlightRect_; }
    void setHighlightRect(CGRect rect);
    // The launcher told when the highlight ends (not held: it owns the overlay).
    Ref<LTLauncherView> parentView() const { return parentView_.lock(); }
    void setParentView(const Ref<LTLauncherView>& view) { parentView_ = view; }
    std::string text() const;
    void setText(const std::string& text);
    const Ref<UILabel>& textLabel() const { return textLabel_; }

    // Zooms in from 2.5 times about the hole, then fades the text in.
    void appear(bool animated);

    // A hit test made without an event passes through to the views beneath.
    bool pointInside(CGPoint point, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    void layoutLabel();

    Weak<LTLauncherView> parentView_;
    CGRect highlightRect_ = CGRectZero;
    Ref<UILabel> textLabel_;
};

} // namespace zd
