// UISegmentedControl: a row of buttons of which one is selected.
//
// Each segment shows a title; a tap on a segment selects it and sends
// ValueChanged (a momentary control lets go of it again at once). Setting
// the selection in code sends nothing. Segments share the width evenly
// unless given a width of their own. Each segment is a subview labelled
// with its title, so the test driver can tap it by name.
#pragma once

#include "platform/ui/UIControl.h"

#include <string>
#include <vector>

namespace zd {

class UIColor;

inline constexpr long UISegmentedControlNoSegment = -1;

enum UISegmentedControlStyle : int {
    UISegmentedControlStylePlain,
    UISegmentedControlStyleBordered,
    UISegmentedControlStyleBar,
};

class UISegmentedControl : public UIControl {
public:
    explicit UISegmentedControl(const std::vector<std::string>& items = {});

    long numberOfSegments() const { return long(segments_.size()); }
    std::string titleForSegmentAtIndex(long index) const;
    void setTitleForSegmentAtIndex(const std::string& title, long index);
    // An index past the end appends.
    void insertSegmentWithTitleAtIndex(const std::string& title, long index, bool animated);
    void removeSegmentAtIndex(long index, bool animated);
    void removeAllSegments();
    bool isEnabledForSegmentAtIndex(long index) const;
    void setEnabledForSegmentAtIndex(bool enabled, long index);
    // Zero shares the width with the other segments.
    void setWidthForSegmentAtIndex(CGFloat width, long index);

    long selectedSegmentIndex() const { return selected_; }
    // An index out of range selects none.
    void setSelectedSegmentIndex(long index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }
    UISegmentedControlStyle segmentedControlStyle() const { return style_; }
    void setSegmentedControlStyle(UISegmentedControlStyle style);
    const Ref<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(const Ref<UIColor>& color);

    // The segment's rectangle in bounds.
    CGRect rectForSegmentAtIndex(long index) const;

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void endTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    struct Segment {
        Ref<UIView> label;
        CGFloat width = 0;
        bool enabled = true;
    };
    Segment makeSegment(const std::string& title);
    long segmentAtPoint(CGPoint point) const;

    std::vector<Segment> segments_;
    long selected_ = UISegmentedControlNoSegment;
    bool momentary_ = false;
    UISegmentedControlStyle style_ = UISegmentedControlStylePlain;
    Ref<UIColor> tintColor_;
};

} // namespace zd
