/*
 * Shows columns of rows that turn by drag, tap or mouse wheel and settle with one row centred.
 * Each column is a child view that asks the picker's data source and delegate for its row count,
 * row height and titles, and keeps labels only for the rows near its visible part. Setting the
 * data source or the delegate rebuilds the columns. A new row chosen by the user goes back through
 * the picker to the delegate, while a selection made in code moves the wheel without that call.
 */
#include "platform/ui/UIPickerView.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/detail/Drawing.h"
#include "platform/ui/detail/KeyboardLayout.h"
#include "platform/ui/detail/Wheel.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zd {

namespace {

constexpr CGFloat kRowHeight = 44;
constexpr CGFloat kInset = 9;  // the frame around the wheels
constexpr CGFloat kWheelGap = 4;
// A touch that never strays further than this up or down counts as a tap on a row, not as a drag.
constexpr CGFloat kTapSlop = 6;
constexpr double kSettleSeconds = 0.25;

} // namespace

// One component: its content scrolls by the bounds' origin, with row r
// centred when the origin's y is r × row height.
class UIPickerView::Wheel : public UIView, public detail::WheelScrollable {
public:
    Wheel(UIPickerView* picker, long component) : picker_(picker), component_(component) {
        setClipsToBounds(true);
        setOpaque(false);
    }

    void detach() { picker_ = nullptr; }
    long component() const { return component_; }
    long rows() const { return rows_; }
    long selected() const { return selected_; }
    CGFloat rowHeight() const { return rowHeight_; }

    void reload() {
        if (!picker_) return;
        auto source = picker_->dataSource_.lock();
        auto delegate = picker_->delegate_.lock();
        rows_ = source ? std::max(0L, source->pickerViewNumberOfRowsInComponent(*picker_, component_)) : 0;
        rowHeight_ = delegate ? delegate->pickerViewRowHeightForComponent(*picker_, component_).value_or(kRowHeight) : kRowHeight;
        // The height is a divisor in layout and in touch handling, so zero or less falls back to
        // the default.
        if (rowHeight_ <= 0) rowHeight_ = kRowHeight;
        // Old labels may carry outdated titles, and layout reuses any label it finds, so they all
        // go before the next layout.
        for (auto& [row, label] : labels_) label->removeFromSuperview();
        labels_.clear();
        // An empty wheel has selection -1. When rows arrive later the clamp turns that into row 0,
        // and a selection of 7 in a list cut to 5 rows becomes 4.
        selected_ = rows_ == 0 ? -1 : std::clamp(selected_, 0L, rows_ - 1);
        scrollTo(std::max(0L, selected_), false);
        setNeedsLayout();
    }

    // Does not check the row, so callers pass one within range, or 0 for an empty wheel.
    void scrollTo(long row, bool animated) {
        CGRect b = bounds();
        b.origin.y = CGFloat(row) * rowHeight_;
        if (animated) UIView::animateWithDuration(kSettleSeconds, [&] { setBounds(b); });
        else setBounds(b);
    }

    void select(long row, bool animated) {
        if (rows_ == 0) return;
        selected_ = std::clamp(row, 0L, rows_ - 1);
        scrollTo(selected_, animated);
    }

    void layoutSubviews() override {
        if (!picker_) return;
        auto delegate = picker_->delegate_.lock();
        CGRect b = bounds();
        // This margin puts row 0 in the middle when the origin is 0. In a wheel 198 high with rows
        // of 44 it is 77. Scrolled to row 2, the origin is 88, so first is floor(11 / 44) = 0 and
        // last is ceil(209 / 44) = 5. An empty wheel gets last = -1 and the loop does not run.
        CGFloat top = (b.size.height - rowHeight_) / 2;
        long first = std::max(0L, long(std::floor((b.origin.y - top) / rowHeight_)));
        long last = std::min(rows_ - 1, long(std::ceil((CGRectGetMaxY(b) - top) / rowHeight_)));
        std::map<long, Ref<UILabel>> next;
        for (long row = first; row <= last; ++row) {
            Ref<UILabel> label;
            // A row still in range keeps its label, so the delegate is asked for a title only when
            // a row comes into range.
            if (auto it = labels_.find(row); it != labels_.end()) label = it->second;
            else {
                label = make<UILabel>();
                label->setFont(UIFont::boldSystemFontOfSize(20));
                label->setBackgroundColor(UIColor::clearColor());
                label->setUserInteractionEnabled(false);
                label->setText(delegate ? delegate->pickerViewTitleForRowForComponent(*picker_, row, component_) : "");
                addSubview(label);
            }
            label->setFrame(CGRectMake(10, top + CGFloat(row) * rowHeight_, b.size.width - 20, rowHeight_));
            next.emplace(row, label);
        }
        for (auto& [row, label] : labels_)
            if (!next.count(row)) label->removeFromSuperview();
        labels_ = std::move(next);
    }

    void touchesBegan(const UITouchSet& touches, UIEvent*) override {
        if (touches.empty()) return;
        // Measured in the superview, because the wheel's own coordinates shift with its bounds
        // while it scrolls and would distort the distance dragged.
        startY_ = touches.front()->locationInView(superviewPointer()).y;
        startOffset_ = bounds().origin.y;
        moved_ = false;
    }

    void touchesMoved(const UITouchSet& touches, UIEvent*) override {
        if (touches.empty() || rows_ == 0) return;
        CGFloat dy = touches.front()->locationInView(superviewPointer()).y - startY_;
        // Once set, this stays set until the next touch begins, so a drag that returns to its
        // start is still a drag.
        if (std::fabs(dy) > kTapSlop) moved_ = true;
        if (!moved_) return;
        CGFloat maxOffset = CGFloat(rows_ - 1) * rowHeight_;
        // Dragging down lowers the offset. With five rows of 44 the last offset is 176, so a drag
        // to 200 shows 188 and one to -40 shows -20.
        CGFloat offset = startOffset_ - dy;
        // Past either end the wheel follows at half speed.
        if (offset < 0) offset /= 2;
        else if (offset > maxOffset) offset = maxOffset + (offset - maxOffset) / 2;
        CGRect b = bounds();
        b.origin.y = offset;
        setBounds(b);
    }

    void touchesEnded(const UITouchSet& touches, UIEvent*) override {
        if (touches.empty() || rows_ == 0 || !picker_) return;
        long row;
        if (moved_) {
            // A drag settles on the nearest row: offset 100 with rows of 44 gives 2. An overshoot
            // past either end is pulled back by the clamp below.
            row = long(std::lround(bounds().origin.y / rowHeight_));
        } else {
            // The point already includes the scroll offset. In a wheel 198 high at origin 88, a
            // tap 150 below its top edge has y = 238, and floor((238 - 77) / 44) picks row 3.
            CGPoint p = touches.front()->locationInView(this);
            CGFloat top = (bounds().size.height - rowHeight_) / 2;
            row = long(std::floor((p.y - top) / rowHeight_));
        }
        row = std::clamp(row, 0L, rows_ - 1);
        // Compared before select() overwrites the old row. The delegate is called after it, so it
        // reads the new selection from the picker.
        bool changed = row != selected_;
        select(row, true);
        if (changed) picker_->wheelSettled(*this, row);
    }

    // Returns to the last settled row and does not call the delegate, as the selection has not
    // changed.
    void touchesCancelled(const UITouchSet&, UIEvent*) override { select(selected_, true); }

    // The mouse wheel turns the wheel a row a notch, and settles there as a
    // drag would; at its first or last row it lets the turn pass.
    bool scrollByWheel(CGPoint delta) override {
        if (!picker_ || rows_ == 0 || delta.y == 0) return false;
        // Even a small turn moves one row; a turn of 2.4 steps moves two.
        const long notches = std::max(1L, std::lround(std::fabs(delta.y) / detail::kWheelStep));
        const long row = std::clamp(selected_ + (delta.y > 0 ? notches : -notches), 0L, rows_ - 1);
        if (row == selected_) return false;
        select(row, true);
        picker_->wheelSettled(*this, row);
        return true;
    }

private:
    // A plain pointer that does not keep the picker alive. The picker clears it through detach()
    // before dropping the wheel, hence the null checks in the methods that use it.
    UIPickerView* picker_;
    long component_;
    long rows_ = 0;
    long selected_ = 0;
    CGFloat rowHeight_ = kRowHeight;
    std::map<long, Ref<UILabel>> labels_;
    CGFloat startY_ = 0;
    CGFloat startOffset_ = 0;
    bool moved_ = false;
};

// A height outside the accepted range gives the standard height, not the nearest limit.
CGFloat UIPickerView::heightFor(CGFloat given) {
    const CGFloat tallest =
        std::max(kHeight, detail::tallestKeysHeight(UIDevice::currentDevice()->userInterfaceIdiom()));
    return given >= kLowestHeight && given <= tallest ? given : kHeight;
}

UIPickerView::UIPickerView() : UIPickerView(CGRectMake(0, 0, 320, kHeight)) {}

// The height passed in is ignored here; a different one can be set through setFrame().
UIPickerView::UIPickerView(CGRect frame) : UIView(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kHeight)) {
    setOpaque(false);
}

UIPickerView::~UIPickerView() {
    // Something else may still hold a wheel after the picker is gone, so its pointer back is
    // cleared first.
    for (const Ref<Wheel>& wheel : wheels_) wheel->detach();
}

void UIPickerView::setFrame(CGRect frame) {
    UIView::setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, heightFor(frame.size.height)));
}

CGSize UIPickerView::sizeThatFits(CGSize size) const { return CGSizeMake(size.width > 0 ? size.width : 320, kHeight); }

void UIPickerView::setDataSource(Weak<UIPickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadAllComponents();
}

void UIPickerView::setDelegate(Weak<UIPickerViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    reloadAllComponents();
}

void UIPickerView::setShowsSelectionIndicator(bool shows) {
    showsSelectionIndicator_ = shows;
    setNeedsDisplay();
}

void UIPickerView::reloadAllComponents() {
    auto source = dataSource_.lock();
    long count = source ? std::max(0L, source->numberOfComponentsInPickerView(*this)) : 0;
    // Selections live in the wheels, so they are saved before the wheels are replaced and restored
    // by position afterwards.
    std::vector<long> selections;
    for (const Ref<Wheel>& wheel : wheels_) selections.push_back(wheel->selected());
    for (const Ref<Wheel>& wheel : wheels_) {
        wheel->detach();
        wheel->removeFromSuperview();
    }
    wheels_.clear();
    for (long i = 0; i < count; ++i) {
        auto wheel = make<Wheel>(this, i);
        addSubview(wheel);
        wheels_.push_back(wheel);
    }
    // Called directly so that the new wheels have their sizes before their rows are loaded.
    layoutSubviews();
    for (long i = 0; i < count; ++i) {
        wheels_[size_t(i)]->reload();
        // Must follow reload(), since select() does nothing while the row count is 0 and clamps to
        // the new count otherwise.
        if (size_t(i) < selections.size()) wheels_[size_t(i)]->select(selections[size_t(i)], false);
    }
    setNeedsDisplay();
}

void UIPickerView::reloadComponent(long component) {
    if (component >= 0 && component < numberOfComponents()) wheels_[size_t(component)]->reload();
}

long UIPickerView::numberOfRowsInComponent(long component) const {
    return component >= 0 && component < numberOfComponents() ? wheels_[size_t(component)]->rows() : 0;
}

CGSize UIPickerView::rowSizeForComponent(long component) const {
    if (component < 0 || component >= numberOfComponents()) return CGSizeZero;
    const Wheel& wheel = *wheels_[size_t(component)];
    return CGSizeMake(wheel.bounds().size.width, wheel.rowHeight());
}

// Gives -1 both for an unknown component and for one without rows.
long UIPickerView::selectedRowInComponent(long component) const {
    return component >= 0 && component < numberOfComponents() ? wheels_[size_t(component)]->selected() : -1;
}

void UIPickerView::selectRowInComponent(long row, long component, bool animated) {
    if (component >= 0 && component < numberOfComponents()) wheels_[size_t(component)]->select(row, animated);
}

void UIPickerView::wheelSettled(Wheel& wheel, long row) {
    // Holds a reference during the call, so the picker survives a delegate that releases it.
    Ref<UIPickerView> keep = self<UIPickerView>();
    if (auto delegate = delegate_.lock()) delegate->pickerViewDidSelectRowInComponent(*this, row, wheel.component());
}

// The width left for wheels after the side insets and the gaps: 320 with three wheels gives 320 -
// 24 - 8 = 288. No wheels counts as one, which keeps the gap total from going negative.
CGFloat UIPickerView::wheelRoom(CGFloat width, long wheels) {
    return std::max<CGFloat>(0, width - 2 * (kInset + 3) - kWheelGap * CGFloat(std::max(wheels, 1L) - 1));
}

void UIPickerView::layoutSubviews() {
    CGRect area = CGRectInset(bounds(), kInset + 3, kInset);
    auto delegate = delegate_.lock();
    std::vector<CGFloat> widths;
    CGFloat fixed = 0;
    int shared = 0;
    for (const Ref<Wheel>& wheel : wheels_) {
        // A component without a width from the delegate shares what the others leave. In a room of
        // 288 with one width of 100, two such wheels get 94 each.
        std::optional<CGFloat> w = delegate ? delegate->pickerViewWidthForComponent(*this, wheel->component()) : std::nullopt;
        widths.push_back(w.value_or(0));
        fixed += w.value_or(0);
        shared += !w;
    }
    const CGFloat room = wheelRoom(bounds().size.width, numberOfComponents());
    CGFloat each = shared ? std::max<CGFloat>(0, room - fixed) / shared : 0;
    // When every width is given, the group is centred: three wheels of 80 in a room of 288 leave
    // 48, so the first starts 24 further in.
    CGFloat x = area.origin.x + (shared ? 0 : std::floor(std::max<CGFloat>(0, room - fixed) / 2));
    for (size_t i = 0; i < wheels_.size(); ++i) {
        CGFloat w = widths[i] > 0 ? widths[i] : each;
        CGRect b = wheels_[i]->bounds();
        wheels_[i]->setFrame(CGRectMake(x, area.origin.y, w, area.size.height));
        // The frame change keeps the scroll position.
        wheels_[i]->setBounds(CGRectMake(0, b.origin.y, w, area.size.height));
        x += w + kWheelGap;
    }
}

void UIPickerView::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    detail::fillVerticalGradient(*c, b, CGColor::rgb(0.36, 0.37, 0.45), CGColor::rgb(0.16, 0.17, 0.22));
    for (const Ref<Wheel>& wheel : wheels_) {
        CGRect f = wheel->frame();
        detail::fillVerticalGradient(*c, f, CGColor::gray(0.82), CGColor::gray(0.98));
        c->saveGState();
        // The clip limits the white fill to the middle third of the wheel. Restoring the state
        // afterwards keeps it from cutting off the next wheel.
        c->clipToRect(CGRectMake(f.origin.x, f.origin.y + f.size.height / 3, f.size.width, f.size.height / 3));
        c->setFillColorWithColor(CGColor::gray(1));
        c->fillRect(f);
        c->restoreGState();
    }
}

// One bar spans all the wheels at mid-height and takes its height from the first wheel's rows. Its
// fill is translucent, so the titles beneath stay readable.
void UIPickerView::drawOverlay(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c || wheels_.empty()) return;
    CGRect b = bounds();
    CGFloat h = wheels_.front()->rowHeight();
    CGRect bar = CGRectMake(b.origin.x + 4, CGRectGetMidY(b) - h / 2, b.size.width - 8, h);
    detail::fillRoundedRect(*c, bar, 4, CGColor::rgb(0.55, 0.6, 0.8, 0.35));
    detail::strokeRoundedRect(*c, bar, 4, CGColor::rgb(0.35, 0.38, 0.5), 1);
}

} // namespace zd
