// LTActivityLabel: the "busy" notice, a spinner beside a text, optionally
// over a progress bar, in one of seven looks.
//
// Table screens show one while a list loads; most screens install a black
// bezel one reading "Loading...". The content (spinner, text, bar) is
// centred in a bezel that either fills the view or, for the two bezel looks,
// hugs the content with padding and never grows wider than the screen. A
// smoothing bar creeps up to the value it is given in steps of 0.01.
#pragma once

#include "platform/ui/UIView.h"

namespace zd {

class LTView;
class Timer;
class UIActivityIndicatorView;
class UIFont;
class UILabel;
class UIProgressView;

enum LTActivityLabelStyle : int {
    LTActivityLabelStyleWhite = 0,
    LTActivityLabelStyleGray = 1,
    LTActivityLabelStyleBlackBox = 2,
    LTActivityLabelStyleBlackBezel = 3,
    LTActivityLabelStyleBlackBanner = 4,
    LTActivityLabelStyleWhiteBezel = 5,
    LTActivityLabelStyleWhiteBox = 6,
};

class LTActivityLabel : public UIView {
public:
    LTActivityLabel(CGRect frame, LTActivityLabelStyle style, const std::string& text);
    LTActivityLabel(CGRect frame, LTActivityLabelStyle style);
    explicit LTActivityLabel(LTActivityLabelStyle style);
    explicit LTActivityLabel(CGRect frame);
    ~LTActivityLabel() override;

    LTActivityLabelStyle style() const { return style_; }
    const std::string& text() const;
    void setText(const std::string& text);
    const Ref<UIFont>& font() const;
    void setFont(const Ref<UIFont>& font);
    bool isAnimating() const;
    void setIsAnimating(bool animating);

    float progress() const { return progress_; }
    // The first call adds the bar; with smoothing the bar catches up on a
    // 0.01 s timer, otherwise it takes the value at once.
    void setProgress(float progress);
    bool smoothesProgress() const { return smoothesProgress_; }
    void setSmoothesProgress(bool smoothes) { smoothesProgress_ = smoothes; }

    // Parts, for layout checks.
    const Ref<LTView>& bezelView() const { return bezelView_; }
    const Ref<UILabel>& label() const { return label_; }
    const Ref<UIActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const Ref<UIProgressView>& progressView() const { return progressView_; }

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    std::string visibleText() const override;

private:
    void smoothTick();
    void stopTimer();

    LTActivityLabelStyle style_;
    Ref<LTView> bezelView_;
    Ref<UIProgressView> progressView_;
    Ref<UIActivityIndicatorView> activityIndicator_;
    Ref<UILabel> label_;
    float progress_ = 0;
    bool smoothesProgress_ = false;
    Ref<Timer> smoothTimer_;
};

} // namespace zd
