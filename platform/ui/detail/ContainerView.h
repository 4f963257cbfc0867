// ContainerView: the plain view of a container controller, which hands its
// layout pass to the controller (bars and the child's view are placed
// there).
#pragma once

#include "platform/ui/UIView.h"

#include <functional>

namespace zd::detail {

class ContainerView : public UIView {
public:
    explicit ContainerView(CGRect frame) : UIView(frame) {}
    void setLayoutHandler(std::function<void()> handler) { layout_ = std::move(handler); }
    void layoutSubviews() override {
        if (layout_) layout_();
    }

private:
    std::function<void()> layout_;
};

} // namespace zd::detail
