/*
 * Extends the platform table with tappable links inside rows, a guarded scroll origin and edge
 * shadows. A lit label in highlightedLabel_ blocks row selection from the time it is set until
 * touchesEnded has opened its link or a reload drops it. With a nonzero contentOrigin_, size
 * changes and reloads put the vertical offset back by calling the base setter directly, while the
 * overridden setters first ask refusesOffset. Shadows are placed again on layout, so they follow
 * scrolling and row changes.
 */
#include "lattice/tables/LTTableView.h"

#include "lattice/text/LTStyledElement.h"
#include "lattice/text/LTStyledLinkNode.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITouch.h"

#include <utility>

namespace zd {

namespace {

constexpr CGFloat kShadowHeight = 20;
constexpr CGFloat kInverseShadowHeight = 10;

// Puts the layer first among the sublayers, unless it is there already.
void keepLowest(CALayer& parent, const Ref<CAGradientLayer>& layer) {
    // Layout calls this repeatedly, so a layer already in front is not inserted again. The empty
    // test must come first, as front() needs an element.
    if (parent.sublayers().empty() || parent.sublayers().front() != layer) parent.insertSublayerAtIndex(layer, 0);
}

} // namespace

LTTableView::LTTableView(CGRect frame, UITableViewStyle style) : UITableView(frame, style) {}

// The new label is stored before the old one goes dark, so anything that runs during that call
// already sees the new state.
void LTTableView::setHighlightedLabel(const Ref<LTStyledTextLabel>& label) {
    if (label == highlightedLabel_) return;
    auto old = std::move(highlightedLabel_);
    highlightedLabel_ = label;
    if (old) old->setHighlightedNode(nullptr);
}

void LTTableView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UITableView::touchesBegan(touches, event);
    if (auto delegate = std::dynamic_pointer_cast<LTTableViewTouchDelegate>(this->delegate().lock()))
        delegate->tableViewTouchesBegan(*this, touches, event);
    // Comes last so that a label set by the base class or the delegate during this touch counts
    // too. The point is in the table's coordinates.
    if (highlightedLabel_ && !touches.empty()) highlightStartPoint_ = touches.front()->locationInView(this);
}

void LTTableView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // A picture that opened on touch-down has had the tap: the row under it
    // is let go, not selected, or one click would open two screens.
    if (std::exchange(touchActed_, false)) UITableView::touchesCancelled(touches, event);
    else UITableView::touchesEnded(touches, event);
    if (auto delegate = std::dynamic_pointer_cast<LTTableViewTouchDelegate>(this->delegate().lock()))
        delegate->tableViewTouchesEnded(*this, touches, event);
    // The base class ran above while the label was still set, which is what makes
    // selectRowAtIndexPath refuse the row under the link.
    if (!highlightedLabel_) return;
    launchingURL_ = true;
    auto node = highlightedLabel_->highlightedNode();
    if (!node) return;
    if (auto* link = dynamic_cast<LTStyledLinkNode*>(node.get()))
        LTOpenContentURL(link->URL());
    else if (auto* button = dynamic_cast<LTStyledButtonNode*>(node.get()))
        LTOpenContentURL(button->URL());
    else
        node->performDefaultAction();
    // The link is opened: it goes dark, and rows select again.
    setHighlightedLabel(nullptr);
}

void LTTableView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    // A cancelled touch does not go through touchesEnded, so the flag is cleared here; left set,
    // it would swallow the next tap.
    touchActed_ = false;
    UITableView::touchesCancelled(touches, event);
}

void LTTableView::selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated,
                                       UITableViewScrollPosition position) {
    // The touch that lights a link must not select the row under it.
    if (highlightedLabel_) return;
    UITableView::selectRowAtIndexPath(indexPath, animated, position);
}

void LTTableView::setContentSize(CGSize size) {
    // Makes the content tall enough to rest at the origin: with bounds 480 high and an origin of
    // 44, the height is at least 524, and 524 - 480 leaves exactly 44 to scroll.
    if (contentOrigin_ != 0) size.height = std::max(size.height, bounds().size.height + contentOrigin_);
    CGFloat y = contentOffset().y;
    UITableView::setContentSize(size);
    if (contentOrigin_ != 0) UITableView::setContentOffset(CGPointMake(0, y));
}

// With scrolling off, both public setters drop any offset, even during a wheel turn. Otherwise
// only a jump from exactly the origin to exactly 0 is refused: with an origin of 44, a move from
// 44 to 0 is dropped, but 44 to 1 or 30 to 0 passes.
bool LTTableView::refusesOffset(CGPoint offset) const {
    if (!isScrollEnabled()) return true;
    return !wheelTurning_ && contentOrigin_ != 0 && offset.y == 0 && contentOffset().y == contentOrigin_;
}

// The wheel is the person's hand, as a drag is: one notch from the origin
// may land on 0 exactly, and that is a move they asked for, not a jump.
bool LTTableView::scrollByWheel(CGPoint delta) {
    wheelTurning_ = true;
    const bool moved = UITableView::scrollByWheel(delta);
    // Cleared as soon as the base call returns, or later jumps to 0 would pass as wheel moves.
    wheelTurning_ = false;
    return moved;
}

void LTTableView::setContentOffset(CGPoint offset) {
    if (!refusesOffset(offset)) UITableView::setContentOffset(offset);
}

void LTTableView::setContentOffset(CGPoint offset, bool animated) {
    if (!refusesOffset(offset)) UITableView::setContentOffset(offset, animated);
}

void LTTableView::reloadData() {
    CGFloat y = contentOffset().y;
    UITableView::reloadData();
    // The reload may replace the row that holds the lit label, and a label left set would go on
    // blocking selection.
    setHighlightedLabel(nullptr);
    if (contentOrigin_ != 0) UITableView::setContentOffset(CGPointMake(0, y));
}

Ref<CAGradientLayer> LTTableView::shadowAsInverse(bool inverse) const {
    auto layer = CAGradientLayer::layer();
    // Uses the table's own colour at zero alpha, white if it has none, so the gradient fades into
    // the background without a tint.
    CGColor clear = (backgroundColor() ? backgroundColor()->CGColor() : CGColor::gray(1)).copyWithAlpha(0);
    CGColor dark = CGColor::gray(0, inverse ? 0.25 : 0.5);
    layer->setColors(inverse ? std::vector<CGColor>{clear, dark} : std::vector<CGColor>{dark, clear});
    layer->setFrame(CGRectMake(0, 0, bounds().size.width, inverse ? kInverseShadowHeight : kShadowHeight));
    return layer;
}

void LTTableView::layoutSubviews() {
    UITableView::layoutSubviews();
    if (showShadows_ && style() == UITableViewStylePlain) placeShadows();
}

// Keeps up to three layers: one at the top of the visible area, one above the first row and one
// below the last. The row shadows live in the cells' layers and exist only while those rows are
// visible.
void LTTableView::placeShadows() {
    CGFloat width = bounds().size.width;
    if (!originShadow_) originShadow_ = shadowAsInverse(false);
    keepLowest(*layer(), originShadow_);
    // Sublayers scroll with the content, so following the offset holds the shadow at the visible
    // top.
    originShadow_->setFrame(CGRectMake(originShadow_->frame().origin.x, contentOffset().y, width, kShadowHeight));

    // Takes the member by reference and nulls it, so that a later pass makes a new layer.
    auto dropShadow = [](Ref<CAGradientLayer>& shadow) {
        if (!shadow) return;
        shadow->removeFromSuperlayer();
        shadow = nullptr;
    };
    auto rows = indexPathsForVisibleRows();
    if (rows.empty()) {
        dropShadow(topShadow_);
        dropShadow(bottomShadow_);
        return;
    }
    if (rows.front() == NSIndexPath::indexPathForRow(0, 0)) {
        auto cell = cellForRowAtIndexPath(rows.front());
        if (!topShadow_) topShadow_ = shadowAsInverse(true);
        keepLowest(*cell->layer(), topShadow_);
        // The negative y puts the shadow just above the cell, outside its bounds.
        topShadow_->setFrame(CGRectMake(0, -kInverseShadowHeight, cell->bounds().size.width, kInverseShadowHeight));
    } else {
        dropShadow(topShadow_);
    }
    // Some row is visible here, so there is at least one section. With two sections and three rows
    // in the second, the last path is row 2 of section 1.
    long lastSection = numberOfSections() - 1;
    NSIndexPath last = NSIndexPath::indexPathForRow(numberOfRowsInSection(lastSection) - 1, lastSection);
    if (rows.back() == last) {
        auto cell = cellForRowAtIndexPath(rows.back());
        if (!bottomShadow_) bottomShadow_ = shadowAsInverse(false);
        // Inserting a layer takes it out of its former parent, so one shadow moves along when
        // another cell becomes the last row.
        keepLowest(*cell->layer(), bottomShadow_);
        bottomShadow_->setFrame(CGRectMake(0, cell->bounds().size.height, cell->bounds().size.width, kShadowHeight));
    } else {
        dropShadow(bottomShadow_);
    }
}

} // namespace zd
