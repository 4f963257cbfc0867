// ProgressHUD: the modal progress overlay a screen lays over its own view.
//
// A screen makes one over its view when it is created, adds it and keeps it
// for its whole life; it shows it with a caption around each request
// ("Logging in...") and hides it when the request is done. A hidden overlay
// stays in its superview at alpha 0. While visible it takes every touch and
// draws a dark translucent rounded box in its middle holding a spinner (mode
// Indeterminate) or a round pie (mode Determinate), a bold caption and an
// optional smaller one below it.
//
// Showing can wait a grace time, and once shown the overlay stays up at
// least minShowTime; both run on the main loop's timers, so a test moves
// them with the loop clock. showWhileExecuting runs a task on a thread of
// its own, shows the overlay meanwhile and hides it on the main thread when
// the task returns; only that task makes a grace-timed overlay appear.
//
// A main-thread view: setMode, setLabelText, setDetailsLabelText and
// setProgress may be called from any thread and hand their view work to the
// main thread (at once when called there).
#pragma once

#include "platform/ui/UIView.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace zd {

class Timer;
class UIFont;
class UILabel;
class UIWindow;

// Raised when an overlay is made over no view: a programming error.
class ProgressHUDViewIsNilException : public std::invalid_argument {
public:
    static constexpr const char* Name = "ProgressHUDViewIsNillException";
    ProgressHUDViewIsNilException() : std::invalid_argument("The view used in the ProgressHUD initializer is nil.") {}
    const char* name() const { return Name; }
};

// Kept for the owner; the overlay sends it nothing.
class ProgressHUDDelegate {
public:
    virtual ~ProgressHUDDelegate() = default;
};

enum class ProgressHUDMode : int { Indeterminate = 0, Determinate = 1 };

class ProgressHUD : public UIView {
public:
    // Over the view's (or window's) bounds; the caller adds the overlay.
    // Throws ProgressHUDViewIsNilException for a null view.
    explicit ProgressHUD(const Ref<UIView>& view);
    explicit ProgressHUD(const Ref<UIWindow>& window);
    explicit ProgressHUD(CGRect frame);
    ~ProgressHUD() override;

    static constexpr CGFloat Margin = 20;
    static constexpr CGFloat Padding = 4;
    static constexpr CGFloat CornerRadius = 10;
    static constexpr double FadeSeconds = 0.4;

    ProgressHUDMode mode() const { return mode_; }
    // Rebuilds the indicator, except when asked for the determinate mode
    // it already has.
    void setMode(ProgressHUDMode mode);

    // An empty optional hides both captions; a details caption alone is
    // not shown.
    std::optional<std::string> labelText() const;
    void setLabelText(std::optional<std::string> text);
    std::optional<std::string> detailsLabelText() const;
    void setDetailsLabelText(std::optional<std::string> text);

    float progress() const { return progress_; }
    void setProgress(float progress);

    void show(bool animated);
    void hide(bool animated);
    // Runs task on a new thread, shows the overlay and hides it from the
    // main thread once the task has returned.
    void showWhileExecuting(std::function<void()> task, bool animated);

    CGFloat xOffset() const { return xOffset_; }
    void setXOffset(CGFloat offset) { xOffset_ = offset; setNeedsLayout(); }
    CGFloat yOffset() const { return yOffset_; }
    void setYOffset(CGFloat offset) { yOffset_ = offset; setNeedsLayout(); }
    double graceTime() const { return graceTime_; }
    void setGraceTime(double seconds) { graceTime_ = seconds; }
    double minShowTime() const { return minShowTime_; }
    void setMinShowTime(double seconds) { minShowTime_ = seconds; }
    bool taskInProgress() const { return taskInProgress_; }
    void setTaskInProgress(bool inProgress) { taskInProgress_ = inProgress; }
    CGFloat opacity() const { return opacity_; }
    void setOpacity(CGFloat opacity) { opacity_ = opacity; setNeedsDisplay(); }
    Ref<UIFont> labelFont() const;
    void setLabelFont(Ref<UIFont> font);
    Ref<UIFont> detailsLabelFont() const;
    void setDetailsLabelFont(Ref<UIFont> font);
    Ref<ProgressHUDDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<ProgressHUDDelegate>& delegate) { delegate_ = delegate; }

    // What the layout computed: the box's size.
    CGFloat width() const { return width_; }
    CGFloat height() const { return height_; }
    // The box as drawn, in the overlay's coordinates.
    CGRect boxRect() const;

    // Parts, for layout checks.
    Ref<UIView> indicator() const;
    const Ref<UILabel>& label() const { return label_; }
    const Ref<UILabel>& detailsLabel() const { return detailsLabel_; }
    Ref<Timer> graceTimer() const;
    Ref<Timer> minShowTimer() const;
    // When the overlay last became visible, on the loop clock's seconds.
    std::optional<double> showStarted() const;

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    void updateIndicators();
    void showUsingAnimation(bool animated);
    void hideUsingAnimation(bool animated);
    void done();
    void setWheelTurning(bool turning);
    void cleanUp();
    // Stores a caption on the main thread and lays out again when it changed.
    void updateCaption(std::optional<std::string> ProgressHUD::*caption, std::optional<std::string> text);
    // Runs fn on the main thread: at once when already there, else queued.
    void onMain(std::function<void(ProgressHUD&)> fn);

    ProgressHUDMode mode_ = ProgressHUDMode::Indeterminate;
    bool useAnimation_ = false;
    CGFloat xOffset_ = 0;
    CGFloat yOffset_ = 0;
    CGFloat width_ = 0;
    CGFloat height_ = 0;
    std::atomic<bool> taskInProgress_ = false;
    double graceTime_ = 0;
    double minShowTime_ = 0;
    std::atomic<float> progress_ = 0;
    CGFloat opacity_ = 0.9;
    Weak<ProgressHUDDelegate> delegate_;
    Ref<UILabel> label_;
    Ref<UILabel> detailsLabel_;
    // Counts shows, so a fade-out that a later show overtook does not hide
    // the overlay when it ends.
    unsigned showGeneration_ = 0;
    // Shown, not faded out: the wheel turns only then, as a hidden overlay
    // kept for the next load would otherwise redraw its window for nobody.
    bool shown_ = false;

    // The captions, fonts, indicator, timers and start date may be read from
    // other threads.
    mutable std::mutex mutex_;
    std::optional<std::string> labelText_;
    std::optional<std::string> detailsLabelText_;
    Ref<UIFont> labelFont_;
    Ref<UIFont> detailsLabelFont_;
    Ref<UIView> indicator_;
    Ref<Timer> graceTimer_;
    Ref<Timer> minShowTimer_;
    std::optional<double> showStarted_;
};

} // namespace zd
