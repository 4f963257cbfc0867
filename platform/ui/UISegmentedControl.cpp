/*
 * Keeps a row of segments, each with a label, a width and an enabled flag, plus the index of the
 * selected one. rectForSegmentAtIndex is the single source of geometry: layout, hit testing and
 * drawing go through it, so they agree on where a segment lies. Labels are subviews that show the
 * titles, while drawRect paints the shape, selection and dividers beneath them. A finished touch
 * is turned into an index, checked, selected and then reported as a value change; selection from
 * code sends no event.
 */
#include "platform/ui/UISegmentedControl.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr CGFloat kPadding = 12;

// Used both for the labels and for measuring in sizeThatFits, so the fitted size matches the font
// shown.
Ref<UIFont> titleFont(UISegmentedControlStyle style) {
    return UIFont::boldSystemFontOfSize(style == UISegmentedControlStyleBar ? 12 : 14);
}

CGColor defaultTint() { return CGColor::rgb(0.2, 0.45, 0.85); }

// Bar segments are filled with their tint, often dark: their titles are
// white with a dark shadow, as on a bar button. Other styles have light
// segments and dark titles.
void styleTitle(UILabel& label, UISegmentedControlStyle style) {
    bool bar = style == UISegmentedControlStyleBar;
    label.setFont(titleFont(style));
    label.setTextColor(bar ? UIColor::whiteColor() : UIColor::colorWithWhite(0.25, 1));
    label.setShadowColor(bar ? UIColor::colorWithWhite(0, 0.5) : nullptr);
    label.setShadowOffset(CGSizeMake(0, bar ? -1 : 0));
}

} // namespace

UISegmentedControl::UISegmentedControl(const std::vector<std::string>& items) {
    setOpaque(false);
    // Inserting at the current count appends, which keeps the order of the items.
    for (const std::string& item : items) insertSegmentWithTitleAtIndex(item, numberOfSegments(), false);
    // Comes last because the size depends on the number of segments and the widest title.
    sizeToFit();
}

// Insertion takes its segments from here, which is what lets the other methods cast a segment's
// label to UILabel. Another kind of view in that place would break those casts.
UISegmentedControl::Segment UISegmentedControl::makeSegment(const std::string& title) {
    auto label = make<UILabel>();
    label->setText(title);
    styleTitle(*label, style_);
    label->setTextAlignment(UITextAlignment::Center);
    label->setBackgroundColor(UIColor::clearColor());
    label->setHighlightedTextColor(UIColor::whiteColor());
    // Touches must land on the control itself, which does the tracking, and not on the title.
    label->setUserInteractionEnabled(false);
    // Width 0 means that the segment shares the space left by those with a set width.
    return {label, 0, true};
}

std::string UISegmentedControl::titleForSegmentAtIndex(long index) const {
    if (index < 0 || index >= numberOfSegments()) return {};
    return static_cast<UILabel&>(*segments_[size_t(index)].label).text();
}

void UISegmentedControl::setTitleForSegmentAtIndex(const std::string& title, long index) {
    if (index < 0 || index >= numberOfSegments()) return;
    static_cast<UILabel&>(*segments_[size_t(index)].label).setText(title);
    setNeedsLayout();
}

void UISegmentedControl::insertSegmentWithTitleAtIndex(const std::string& title, long index, bool) {
    // Out of range positions go to the nearest end: with three segments, -1 becomes 0 and 9
    // becomes 3, an append.
    index = std::clamp(index, 0L, numberOfSegments());
    Segment segment = makeSegment(title);
    addSubview(segment.label);
    segments_.insert(segments_.begin() + index, std::move(segment));
    // Keeps the same segment selected when it moves right: with 2 selected, an insert at 1 makes
    // it 3.
    if (selected_ != UISegmentedControlNoSegment && selected_ >= index) ++selected_;
    setNeedsLayout();
    setNeedsDisplay();
}

void UISegmentedControl::removeSegmentAtIndex(long index, bool) {
    if (index < 0 || index >= numberOfSegments()) return;
    // Done before the erase, which drops the segment's reference to its label.
    segments_[size_t(index)].label->removeFromSuperview();
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment leaves none selected, with no event sent. Removing one before
    // it shifts the index: with 2 selected, removing 0 makes it 1.
    if (selected_ == index) selected_ = UISegmentedControlNoSegment;
    else if (selected_ > index) --selected_;
    setNeedsLayout();
    setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments() {
    while (!segments_.empty()) removeSegmentAtIndex(numberOfSegments() - 1, false);
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(long index) const {
    return index >= 0 && index < numberOfSegments() && segments_[size_t(index)].enabled;
}

// Stops the user's touches on the segment, not selection from code; a segment that is already
// selected stays so.
void UISegmentedControl::setEnabledForSegmentAtIndex(bool enabled, long index) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments_[size_t(index)].enabled = enabled;
    static_cast<UILabel&>(*segments_[size_t(index)].label).setEnabled(enabled);
    setNeedsDisplay();
}

void UISegmentedControl::setWidthForSegmentAtIndex(CGFloat width, long index) {
    if (index < 0 || index >= numberOfSegments()) return;
    // A negative width becomes 0 and so means a shared width.
    segments_[size_t(index)].width = std::max<CGFloat>(0, width);
    setNeedsLayout();
    setNeedsDisplay();
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    // Any index outside the row clears the selection, so selected_ can be used as an index
    // whenever it is not UISegmentedControlNoSegment.
    if (index < 0 || index >= numberOfSegments()) index = UISegmentedControlNoSegment;
    selected_ = index;
    for (long i = 0; i < numberOfSegments(); ++i)
        static_cast<UILabel&>(*segments_[size_t(i)].label).setHighlighted(i == selected_);
    setNeedsDisplay();
}

// Font and height depend on the style, but the frame is left as it is; call sizeToFit to adapt it.
void UISegmentedControl::setSegmentedControlStyle(UISegmentedControlStyle style) {
    style_ = style;
    for (Segment& s : segments_) styleTitle(static_cast<UILabel&>(*s.label), style);
    setNeedsDisplay();
}

void UISegmentedControl::setTintColor(const Ref<UIColor>& color) {
    tintColor_ = color;
    setNeedsDisplay();
}

// Segments with a set width keep it and the others split the rest equally. In a 300 wide control
// with widths 60, 0 and 0, each shared part is (300 - 60) / 2 = 120, so the segments start at 0,
// 60 and 180. Positions and widths are rounded to whole points.
CGRect UISegmentedControl::rectForSegmentAtIndex(long index) const {
    CGRect b = bounds();
    if (index < 0 || index >= numberOfSegments()) return CGRectZero;
    CGFloat fixed = 0;
    int shared = 0;
    for (const Segment& s : segments_) {
        fixed += s.width;
        shared += s.width == 0;
    }
    // Set widths that use up the whole control leave the shared segments 0 wide; with no shared
    // segments the division is skipped.
    CGFloat each = shared ? std::max<CGFloat>(0, b.size.width - fixed) / shared : 0;
    CGFloat x = b.origin.x;
    for (long i = 0; i < index; ++i) x += segments_[size_t(i)].width > 0 ? segments_[size_t(i)].width : each;
    const Segment& s = segments_[size_t(index)];
    return CGRectMake(std::round(x), b.origin.y, std::round(s.width > 0 ? s.width : each), b.size.height);
}

long UISegmentedControl::segmentAtPoint(CGPoint point) const {
    for (long i = 0; i < numberOfSegments(); ++i)
        if (CGRectContainsPoint(rectForSegmentAtIndex(i), point)) return i;
    return UISegmentedControlNoSegment;
}

// Gives every segment room for the widest title, ignoring set widths and the offered size. Three
// segments with a widest title of 40 need (40 + 2 * 12) * 3 = 192 points.
CGSize UISegmentedControl::sizeThatFits(CGSize) const {
    CGFloat widest = 0;
    Ref<UIFont> font = titleFont(style_);
    for (long i = 0; i < numberOfSegments(); ++i)
        widest = std::max(widest, sizeWithFont(titleForSegmentAtIndex(i), font).width);
    CGFloat height = style_ == UISegmentedControlStyleBar ? 30 : 44;
    return CGSizeMake(std::ceil((widest + 2 * kPadding) * CGFloat(segments_.size())), height);
}

void UISegmentedControl::layoutSubviews() {
    for (long i = 0; i < numberOfSegments(); ++i)
        segments_[size_t(i)].label->setFrame(CGRectInset(rectForSegmentAtIndex(i), 4, 2));
}

// Selection happens when the finger lifts, at the place where it lifts. Ending outside the
// segments or on a disabled one changes nothing.
void UISegmentedControl::endTrackingWithTouch(UITouch& touch, UIEvent*) {
    long index = segmentAtPoint(touch.locationInView(this));
    if (index == UISegmentedControlNoSegment || !isEnabledForSegmentAtIndex(index)) return;
    // A handler of the event may release the control, which is still used after the event is sent.
    Ref<UISegmentedControl> keep = self<UISegmentedControl>();
    // Compared before the selection is overwritten. Tapping the selected segment again sends
    // nothing unless the control is momentary.
    bool changed = index != selected_;
    setSelectedSegmentIndex(index);
    if (changed || momentary_) sendActionsForControlEvents(UIControlEventValueChanged);
    // Cleared only after the event, so that handlers can still read which segment was tapped.
    if (momentary_) setSelectedSegmentIndex(UISegmentedControlNoSegment);
}

void UISegmentedControl::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c || segments_.empty()) return;
    // A 1 point outline reaches half a point to either side of its path; the inset keeps it within
    // the bounds.
    CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    CGFloat radius = style_ == UISegmentedControlStyleBar ? 4 : 8;
    CGColor tint = tintColor_ ? tintColor_->CGColor() : defaultTint();
    bool bar = style_ == UISegmentedControlStyleBar;
    c->saveGState();
    c->beginPath();
    detail::addRoundedRect(*c, b, radius);
    // Confines the gradients and dividers to the rounded shape, so the end segments need no
    // corners of their own.
    c->clip();
    // In the bar style the tint fills the whole control; in other styles the base is light grey
    // and the tint appears only on the selected segment.
    detail::fillVerticalGradient(*c, b, bar ? detail::shade(tint, 0.3) : CGColor::gray(0.99),
                                 bar ? tint : CGColor::gray(0.88));
    if (selected_ != UISegmentedControlNoSegment) {
        CGRect r = rectForSegmentAtIndex(selected_);
        detail::fillVerticalGradient(*c, r, detail::shade(tint, 0.15), detail::shade(tint, -0.2));
    }
    c->setStrokeColorWithColor(CGColor::gray(0.55));
    // Starts at 1 because a divider belongs to the left edge of its segment, and the first one has
    // the outline there.
    for (long i = 1; i < numberOfSegments(); ++i) {
        CGFloat x = rectForSegmentAtIndex(i).origin.x + 0.5;
        CGPoint line[] = {{x, b.origin.y}, {x, CGRectGetMaxY(b)}};
        c->strokeLineSegments(line);
    }
    // Lifts the clip before the outline is drawn; with it, the outer half of the stroke would be
    // cut off.
    c->restoreGState();
    detail::strokeRoundedRect(*c, b, radius, CGColor::gray(bar ? 0.3 : 0.55), 1);
}

} // namespace zd
