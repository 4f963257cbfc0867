// LTLauncherButton: the icon button that shows one launcher item.
//
// The image sits above the title ("launcherButton:" unless the item names
// another style). A "largeBadge" label overlaps the image's top-right
// corner while the item's badge is above 0 ("99+" from 100); in editing
// mode a deletable item's close button overlaps the top-left corner. While
// dragged the button is enlarged and translucent and never shows pressed.
// Touches go to the button and then on up the responder chain, so the
// launcher follows a finger that drags it.
#pragma once

#include "lattice/controls/LTButton.h"

namespace zd {

class LTLabel;
class LTLauncherItem;

class LTLauncherButton : public LTButton {
public:
    explicit LTLauncherButton(CGRect frame = CGRectZero);
    explicit LTLauncherButton(Ref<LTLauncherItem> item);

    const Ref<LTLauncherItem>& item() const { return item_; }
    // Made on first request, for deletable items only (null otherwise).
    const Ref<LTButton>& closeButton();
    const Ref<LTLabel>& badge() const { return badge_; }

    bool isDragging() const { return dragging_; }
    void setDragging(bool dragging);
    bool isEditing() const { return editing_; }
    void setEditing(bool editing);

    void updateBadge();

    // The event of the touch the button is tracking, for the launcher's
    // hold timer and drag.
    const Ref<UIEvent>& trackingEvent() const { return trackingEvent_; }

    // A dragged button never shows pressed or selected.
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    Ref<LTLauncherItem> item_;
    Ref<LTLabel> badge_;
    Ref<LTButton> closeButton_;
    Ref<UIEvent> trackingEvent_;
    bool dragging_ = false;
    bool editing_ = false;
};

} // namespace zd
