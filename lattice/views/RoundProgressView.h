// RoundProgressView: a determinate progress indicator drawn as a pie.
//
// A faint white disc with a white rim fills clockwise from twelve o'clock
// as progress() goes from 0 to 1. The progress overlay uses it in its
// determinate mode; its default size is 37 by 37 points.
#pragma once

#include "platform/ui/UIProgressView.h"

namespace zd {

class RoundProgressView : public UIProgressView {
public:
    static constexpr CGFloat DefaultSize = 37;

    // A view of the default size at the origin.
    RoundProgressView();
    explicit RoundProgressView(CGRect frame);

    void drawRect(CGRect rect) override;
};

} // namespace zd
