// UISlider: picks a value in a range by dragging a thumb along a track.
//
// Touching the track moves the thumb there; dragging follows the finger.
// A continuous slider sends ValueChanged as the value moves, otherwise once
// when the finger lifts. setValue changes it without sending.
#pragma once

#include "platform/ui/UIControl.h"

namespace zd {

class UISlider : public UIControl {
public:
    UISlider();
    explicit UISlider(CGRect frame);

    float value() const { return value_; }
    void setValue(float value) { setValue(value, false); }
    void setValue(float value, bool animated);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // The thumb's rectangle in bounds for the value.
    CGRect thumbRectForValue(float value) const;

    CGSize sizeThatFits(CGSize size) const override;
    bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void endTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    void track(UITouch& touch);

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    float valueAtStart_ = 0;
    bool continuous_ = true;
};

} // namespace zd
