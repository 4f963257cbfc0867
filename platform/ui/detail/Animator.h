// Animator: the clock and the running animations of the application.
//
// View setters report changes made inside an animation block here; the
// committed block becomes an Animation whose properties the renderer reads
// back as interpolated presentation values. Tickers are step functions for
// motion that is not a property change (scroll deceleration, the activity
// indicator). The clock is real in a window, instant in headless runs (every
// animation ends on the next turn of the loop) and manual when a test drives
// it; completions run in every mode, always from the run loop and never
// inside the call that started the animation. A manual clock is moved from
// one due moment to the next (nextDueDate: an animation's start or end, a
// ticker's known end), as the main loop's timers are, so a chain of
// animations keeps its pace however far the test moves the clock at once.
#pragma once

#include "platform/foundation/LoopClock.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/UIView.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {
class Timer;
}

namespace zd::detail {

enum class AnimationClock { Real, Instant, Manual };

// The eased fraction of an animation at t (0...1) along a curve.
double animationCurveValue(UIViewAnimationCurve curve, double t);

struct PresentationState {
    CGPoint center;
    CGRect bounds;
    CGAffineTransform transform;
    CGFloat alpha = 1;
};

class Animator {
public:
    // A ticker is called with the seconds since it was added; it answers
    // false once it is done. Under the instant clock it is called once with
    // infinity. One that knows how long it runs says so when it is added,
    // so a manual clock stops at its end and what its end starts follows
    // at that moment.
    using Ticker = std::function<bool(double elapsed)>;
    using TickerId = std::uint64_t;

    static Animator& shared();

    AnimationClock clock() const { return clock_; }
    void setClock(AnimationClock clock);
    // Seconds on the animation clock.
    double now() const;
    // Moves the manual clock (the main loop's LoopClock) on and steps
    // everything due; the loop's timers fire when it next runs.
    void advance(double seconds);
    // Moves the manual clock on to date (never back) and steps everything due.
    void advanceTo(LoopClock::time_point date);
    // The next moment something here falls due on the loop's clock: an
    // animation starts or ends (one that lost every view ends at once), a
    // ticker that said how long it runs reaches its end. None while only
    // open-ended tickers run.
    std::optional<LoopClock::time_point> nextDueDate() const;

    // Block recording.
    void begin(const std::string& animationID, void* context);
    void commit();
    bool isRecording() const;
    void setDuration(double seconds);
    void setDelay(double seconds);
    void setCurve(UIViewAnimationCurve curve);
    void setTransition(UIViewAnimationTransition transition, const Ref<UIView>& view);
    void setWillStart(UIView::AnimationStartHandler handler);
    void setDidStop(UIView::AnimationStopHandler handler);
    void setCompletion(std::function<void(bool)> completion);
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Called by a view before it changes an animatable property, with the
    // state it is about to leave.
    void recordChange(UIView& view, const PresentationState& before);

    // The state to draw view in now; the model state when not animating.
    PresentationState presentation(const UIView& view) const;
    bool isAnimating(const UIView& view) const;
    bool hasRunningAnimations() const { return !animations_.empty() || !tickers_.empty(); }

    TickerId addTicker(Ticker ticker, double runsFor = std::numeric_limits<double>::infinity());
    void removeTicker(TickerId id);

    // Advances everything to the clock's now: steps tickers and ends
    // finished animations. The window front end calls this each frame.
    void tick();

    // Drops every block, animation and ticker without calling anyone, and
    // goes back to the instant clock: for a test run that starts afresh.
    void reset();

    // Called after a frame has been rendered, for front ends that redraw
    // while something moves.
    void setFrameRequestHandler(std::function<void()> handler) { frameRequest_ = std::move(handler); }

private:
    struct Block;
    struct Animation;
    struct TickerEntry {
        TickerId id;
        double start;
        Ticker step;
        double runsFor;
    };

    Animator();
    void finish(const std::shared_ptr<Animation>& animation, bool finished);
    void scheduleTick();
    void ensureTimer();

    AnimationClock clock_ = AnimationClock::Instant;
    bool enabled_ = true;
    bool tickScheduled_ = false;
    // When tick() last stepped everything, on the animation clock.
    double lastTick_ = -std::numeric_limits<double>::infinity();
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<std::shared_ptr<Animation>> animations_;
    std::vector<TickerEntry> tickers_;
    TickerId nextTicker_ = 1;
    Ref<Timer> timer_;
    std::function<void()> frameRequest_;
};

} // namespace zd::detail
