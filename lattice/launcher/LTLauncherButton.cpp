/*
 * Turns a launcher item into an icon button and keeps its badge, close button and drag look in
 * step with the item and the editing and dragging flags. The badge and the close button are made
 * when first needed. Changes to them only request a layout; layoutSubviews then places both
 * relative to the image. Touch handlers run the button's own tracking first and then hand the same
 * touches to the next responder.
 */
#include "lattice/launcher/LTLauncherButton.h"

#include "lattice/launcher/LTLauncherItem.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIEvent.h"

namespace zd {
namespace {

constexpr int kMaxBadgeNumber = 99;
constexpr CGFloat kDragScale = 1.4;
constexpr CGFloat kDragAlpha = 0.7;
constexpr const char* kCloseButtonImage = "bundle://Lattice.bundle/images/closeButton.png";

} // namespace

LTLauncherButton::LTLauncherButton(CGRect frame) : LTButton(frame) { setIsVertical(true); }

LTLauncherButton::LTLauncherButton(Ref<LTLauncherItem> item) : LTLauncherButton(CGRectZero) {
    // The item must not be null, since the lines below read it directly. The delegated constructor
    // has already finished with item_ still empty.
    item_ = std::move(item);
    setTitleForState(localizedString(item_->title()), UIControlStateNormal);
    if (item_->rawImage())
        setRawImageForState(item_->rawImage(), UIControlStateNormal);
    else
        setImageForState(item_->image(), UIControlStateNormal);
    setStylesWithSelector(item_->style().empty() ? "launcherButton:" : item_->style());
    // An item may arrive with a badge number already set, so the label has to be made here and not
    // only on a later update.
    updateBadge();
}

const Ref<LTButton>& LTLauncherButton::closeButton() {
    // The result refers to the member itself, so it turns null when editing ends; a caller that
    // needs the button longer must copy the Ref.
    if (!closeButton_ && item_ && item_->canDelete()) {
        closeButton_ = LTButton::buttonWithStyle("launcherCloseButton:");
        closeButton_->setImageForState(kCloseButtonImage, UIControlStateNormal);
        // Only the size matters here; layoutSubviews keeps it and replaces the origin.
        closeButton_->setFrame(CGRectMake(0, 0, 26, 29));
        closeButton_->setIsVertical(true);
    }
    return closeButton_;
}

void LTLauncherButton::setEditing(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    if (editing) {
        if (const Ref<LTButton>& close = closeButton()) {
            addSubview(close);
            setNeedsLayout();
        }
    } else if (closeButton_) {
        // Dropping the button, not just hiding it, means the next editing session asks canDelete()
        // again.
        closeButton_->removeFromSuperview();
        closeButton_.reset();
    }
}

void LTLauncherButton::setDragging(bool dragging) {
    if (dragging == dragging_) return;
    dragging_ = dragging;
    if (dragging) {
        setTransform(CGAffineTransformMakeScale(kDragScale, kDragScale));
        setAlpha(kDragAlpha);
        // A press from before the drag is cleared here, and the overrides below keep it off while
        // dragging_ is set. Requests refused during the drag are not remembered.
        LTButton::setHighlighted(false);
        LTButton::setSelected(false);
    } else {
        setTransform(CGAffineTransformIdentity);
        setAlpha(1);
    }
}

void LTLauncherButton::setHighlighted(bool highlighted) { LTButton::setHighlighted(highlighted && !dragging_); }

void LTLauncherButton::setSelected(bool selected) { LTButton::setSelected(selected && !dragging_); }

void LTLauncherButton::updateBadge() {
    const int number = item_ ? item_->badgeNumber() : 0;
    // A negative number also makes the label, but it stays hidden. Once made, the label is kept
    // and reused when the number returns to 0.
    if (!badge_ && number != 0) {
        badge_ = make<LTLabel>();
        badge_->setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("largeBadge"));
        badge_->setBackgroundColor(UIColor::clearColor());
        // Touches on the badge must reach the button beneath it.
        badge_->setUserInteractionEnabled(false);
        addSubview(badge_);
    }
    if (!badge_) return;
    if (number > 0)
        badge_->setText(number > kMaxBadgeNumber ? std::to_string(kMaxBadgeNumber) + "+" : std::to_string(number));
    badge_->setHidden(number <= 0);
    badge_->sizeToFit();
    setNeedsLayout();
}

void LTLauncherButton::layoutSubviews() {
    LTButton::layoutSubviews();
    if (!badge_ && !closeButton_) return;
    const CGRect image = rectForImage();
    if (badge_) {
        const CGSize size = badge_->frame().size;
        // 70% of the badge's width lies over the image: for an image at x 10 with width 50 and a
        // badge 30 wide, x is 10 + 50 - 21 = 39.
        badge_->setFrame(CGRectMake(image.origin.x + image.size.width - size.width * 0.7,
                                    image.origin.y - size.height * 0.25, size.width, size.height));
    }
    if (closeButton_) {
        const CGSize size = closeButton_->frame().size;
        // With the 26 by 29 size set above, the button hangs 10.4 points out to the left and 11.6
        // above the image.
        closeButton_->setFrame(CGRectMake(image.origin.x - size.width * 0.4, image.origin.y - size.height * 0.4,
                                          size.width, size.height));
    }
}

void LTLauncherButton::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // The event is kept as an owning reference and set before the touch is passed on, so a
    // responder further up already sees the right one. It stays set after the touch ends, until
    // the next touch begins.
    trackingEvent_ = event ? event->self<UIEvent>() : nullptr;
    LTButton::touchesBegan(touches, event);
    if (Ref<UIResponder> next = nextResponder()) next->touchesBegan(touches, event);
}

void LTLauncherButton::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    LTButton::touchesMoved(touches, event);
    if (Ref<UIResponder> next = nextResponder()) next->touchesMoved(touches, event);
}

void LTLauncherButton::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    LTButton::touchesEnded(touches, event);
    // The next responder is looked up after the button's own handling, because an action run there
    // may have changed the view hierarchy.
    if (Ref<UIResponder> next = nextResponder()) next->touchesEnded(touches, event);
}

} // namespace zd
