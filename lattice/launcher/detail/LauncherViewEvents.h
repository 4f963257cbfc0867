// What the launcher's scroller and page dots tell the launcher. The
// launcher makes it in its constructor (before it can hand out a reference
// to itself) and detaches it when it goes, so late calls reach nothing.
#pragma once

#include "platform/ui/UIScrollView.h"

namespace zd {

class LTLauncherView;

namespace detail {

class LauncherViewEvents : public Object, public UIScrollViewDelegate {
public:
    explicit LauncherViewEvents(LTLauncherView* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }

    void pageChanged();
    void scrollViewWillBeginDragging(UIScrollView&) override;
    void scrollViewDidEndDecelerating(UIScrollView&) override;

private:
    LTLauncherView* owner_;
};

// The launcher's scroller: a swipe that starts on a button scrolls (and
// cancels the button's touch) only while content touches are not delayed,
// that is outside editing mode.
class LTLauncherScrollView : public UIScrollView {
public:
    using UIScrollView::UIScrollView;
    bool touchesShouldCancelInContentView(const Ref<UIView>&) override { return !delaysContentTouches(); }
};

} // namespace detail
} // namespace zd
