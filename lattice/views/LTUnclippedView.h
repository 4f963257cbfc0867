// LTUnclippedView: a view whose content may draw outside its frame.
//
// Once in a hierarchy it switches clipping off on itself and on every
// ancestor up to the window, since any clipping ancestor would cut it.
#pragma once

#include "platform/ui/UIView.h"

namespace zd {

class LTUnclippedView : public UIView {
public:
    using UIView::UIView;
    void didMoveToSuperview() override;
};

} // namespace zd
