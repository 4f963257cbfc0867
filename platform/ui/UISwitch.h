// UISwitch: an on/off control of a fixed size (94 × 27 points).
//
// A tap flips it and sends ValueChanged; setOn changes it without sending.
#pragma once

#include "platform/ui/UIControl.h"

namespace zd {

class UISwitch : public UIControl {
public:
    UISwitch();
    // The frame's origin is kept; the size is always the switch's own.
    explicit UISwitch(CGRect frame);

    bool isOn() const { return on_; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);

    void setFrame(CGRect frame) override;
    CGSize sizeThatFits(CGSize size) const override;
    void endTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override { return on_ ? "ON" : "OFF"; }

    static constexpr CGSize kSize{94, 27};

private:
    bool on_ = false;
};

} // namespace zd
