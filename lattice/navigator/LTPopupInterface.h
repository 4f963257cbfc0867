// LTPopupInterface: what the navigator needs of the toolkit's pop-up
// controllers (menus and sheets shown over a screen). A controller that
// implements it is shown over its parent's view instead of being pushed,
// and is never taken as the top screen to open others on.
#pragma once

#include "platform/foundation/Object.h"

namespace zd {

class UIView;

class LTPopupInterface {
public:
    virtual ~LTPopupInterface() = default;
    virtual void showInView(const Ref<UIView>& view, bool animated) = 0;
};

} // namespace zd
