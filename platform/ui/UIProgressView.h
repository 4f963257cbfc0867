// UIProgressView: a bar that fills as work proceeds (progress 0 to 1).
//
// Subclasses may draw the progress in their own way (a pie) by overriding
// drawRect and reading progress().
#pragma once

#include "platform/ui/UIView.h"

namespace zd {

enum UIProgressViewStyle : int { UIProgressViewStyleDefault, UIProgressViewStyleBar };

class UIProgressView : public UIView {
public:
    explicit UIProgressView(UIProgressViewStyle style = UIProgressViewStyleDefault);
    explicit UIProgressView(CGRect frame);

    UIProgressViewStyle progressViewStyle() const { return style_; }
    void setProgressViewStyle(UIProgressViewStyle style);
    float progress() const { return progress_; }
    // Clamped to 0...1.
    void setProgress(float progress);

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    UIProgressViewStyle style_ = UIProgressViewStyleDefault;
    float progress_ = 0;
};

} // namespace zd
