/*
 * Turns view changes made inside animation blocks into timed animations, and steps tickers by the
 * same clock. begin pushes a block, recordChange notes where each view started, and commit pops
 * the block and takes the views' present state as the goal. The views therefore hold their final
 * values at once, and presentation works out the in-between state on request. tick calls the
 * handlers and retires what is over; it is driven by a timer, by advance or by a queued run loop
 * task, depending on the clock.
 */
#include "platform/ui/detail/Animator.h"

#include "platform/foundation/LoopClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace zd::detail {

namespace {

constexpr double kDefaultDuration = 0.2;
constexpr double kFrameInterval = 1.0 / 60;

} // namespace

// Each curve maps 0 to 0 and 1 to 1, and the clamp lets callers pass progress outside that range.
// At 0.25, ease-in gives 0.0625, ease-out 0.4375 and ease-in-out 0.15625.
double animationCurveValue(UIViewAnimationCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case UIViewAnimationCurveEaseIn: return t * t;
    case UIViewAnimationCurveEaseOut: return 1 - (1 - t) * (1 - t);
    case UIViewAnimationCurveLinear: return t;
    case UIViewAnimationCurveEaseInOut: break;
    }
    return t * t * (3 - 2 * t);
}

namespace {

CGFloat mix(CGFloat a, CGFloat b, double t) { return a + (b - a) * t; }

// A transform as a rotation of a scaled and sheared square, so a turn
// animates as a turn: mixing the matrices' entries would shrink a view
// through nothing on its way from a half turn to a whole one.
struct TransformParts {
    CGFloat angle, scaleX, scaleY, shear, tx, ty;
};

std::optional<TransformParts> decompose(const CGAffineTransform& m) {
    CGFloat scaleX = std::hypot(m.a, m.b);
    // Without a length for the x axis there is no angle to find; mixTransforms then falls back to
    // mixing the entries.
    if (scaleX == 0) return std::nullopt;
    CGFloat angle = std::atan2(m.b, m.a);
    CGFloat cos = std::cos(angle), sin = std::sin(angle);
    // Turns the second column back by the angle, which leaves its scale and shear. A half turn,
    // with a and d both -1, gives angle pi and both scales 1; a mirrored transform shows up as a
    // negative scaleY.
    return TransformParts{angle, scaleX, m.d * cos - m.c * sin, m.c * cos + m.d * sin, m.tx, m.ty};
}

CGAffineTransform mixTransforms(const CGAffineTransform& from, const CGAffineTransform& to, double t) {
    std::optional<TransformParts> a = decompose(from), b = decompose(to);
    if (!a || !b)
        return {mix(from.a, to.a, t), mix(from.b, to.b, t), mix(from.c, to.c, t),
                mix(from.d, to.d, t), mix(from.tx, to.tx, t), mix(from.ty, to.ty, t)};
    // The angles lie between minus and plus a half turn and are mixed as plain numbers, so going
    // from 90 to -90 degrees passes through zero.
    CGFloat angle = mix(a->angle, b->angle, t), scaleX = mix(a->scaleX, b->scaleX, t);
    CGFloat scaleY = mix(a->scaleY, b->scaleY, t), shear = mix(a->shear, b->shear, t);
    CGFloat cos = std::cos(angle), sin = std::sin(angle);
    // The exact inverse of decompose, so at progress 0 and 1 the given transforms come back, apart
    // from rounding.
    return {scaleX * cos, scaleX * sin, shear * cos - scaleY * sin, shear * sin + scaleY * cos,
            mix(a->tx, b->tx, t), mix(a->ty, b->ty, t)};
}

PresentationState interpolate(const PresentationState& from, const PresentationState& to, double t) {
    PresentationState s;
    s.center = {mix(from.center.x, to.center.x, t), mix(from.center.y, to.center.y, t)};
    s.bounds = CGRectMake(mix(from.bounds.origin.x, to.bounds.origin.x, t), mix(from.bounds.origin.y, to.bounds.origin.y, t),
                          mix(from.bounds.size.width, to.bounds.size.width, t),
                          mix(from.bounds.size.height, to.bounds.size.height, t));
    // Equal transforms skip the trip through angles and come out exact, without rounding.
    s.transform = from.transform == to.transform ? to.transform : mixTransforms(from.transform, to.transform, t);
    s.alpha = mix(from.alpha, to.alpha, t);
    return s;
}

PresentationState modelState(const UIView& view) {
    return {view.center(), view.bounds(), view.transform(), view.alpha()};
}

} // namespace

// A block still being recorded. It lives on the blocks_ stack from begin to commit, and the
// settings act on the innermost one.
struct Animator::Block {
    std::string animationID;
    void* context = nullptr;
    double duration = kDefaultDuration;
    double delay = 0;
    UIViewAnimationCurve curve = UIViewAnimationCurveEaseInOut;
    UIView::AnimationStartHandler willStart;
    UIView::AnimationStopHandler didStop;
    std::function<void(bool)> completion;
    // Views changed in this block and the state each started from.
    std::vector<std::pair<Weak<UIView>, PresentationState>> changes;
};

// A committed block. It is held by shared pointer because tick keeps it in its own lists while
// finish takes it out of animations_.
struct Animator::Animation {
    struct Track {
        Weak<UIView> view;
        // Used only to compare identity and never followed, so it may outlive the view.
        const UIView* key;
        PresentationState from;
        PresentationState to;
    };
    std::string animationID;
    void* context = nullptr;
    double start = 0;
    double duration = 0;
    double delay = 0;
    UIViewAnimationCurve curve = UIViewAnimationCurveEaseInOut;
    UIView::AnimationStartHandler willStart;
    UIView::AnimationStopHandler didStop;
    std::function<void(bool)> completion;
    std::vector<Track> tracks;
    // Set just before willStart is called, so that handler runs once.
    bool started = false;
    // Set when other blocks have taken over every view; tick then ends the animation early.
    bool done = false;

    double end() const { return start + delay + duration; }
};

Animator& Animator::shared() {
    // Allocated and never destroyed, so objects torn down while the program exits can still reach
    // it.
    static Animator* animator = new Animator();
    return *animator;
}

Animator::Animator() = default;

void Animator::setClock(AnimationClock clock) {
    clock_ = clock;
    // The manual clock is the main run loop's, so timers and animations
    // move on together.
    LoopClock::setManual(clock == AnimationClock::Manual);
    // What is already running needs the new clock's way of ticking, for example the timer when
    // leaving the manual clock.
    if (hasRunningAnimations()) scheduleTick();
}

double Animator::now() const { return LoopClock::seconds(); }

// Only the manual clock is moved by this; under the others the call just ticks at the present
// time.
void Animator::advance(double seconds) {
    if (clock_ == AnimationClock::Manual) LoopClock::advance(seconds);
    tick();
}

void Animator::advanceTo(LoopClock::time_point date) {
    if (clock_ == AnimationClock::Manual) LoopClock::advanceTo(date);
    tick();
}

// Finds the earliest moment at which a tick has something to do, or nothing if there is none. An
// animation committed at 1.0 with delay 0.5 and duration 0.2 is due at 1.5 until it has started,
// then at 1.7. Tickers without a finite running time set no moment of their own.
std::optional<LoopClock::time_point> Animator::nextDueDate() const {
    std::optional<double> due;
    auto consider = [&](double at) {
        if (!due || at < *due) due = at;
    };
    const double now = this->now();
    for (const auto& animation : animations_) {
        if (animation->done) consider(now);
        else if (!animation->started) consider(animation->start + animation->delay);
        else consider(animation->end());
    }
    // A ticker stepped at its end already has had its moment.
    for (const TickerEntry& entry : tickers_)
        if (std::isfinite(entry.runsFor) && entry.start + entry.runsFor > lastTick_) consider(entry.start + entry.runsFor);
    if (!due) return std::nullopt;
    // Rounded up to the clock's next tick and one more, so the step lands
    // on or after the moment, never a hair before it.
    const auto ticks = std::chrono::duration<double, std::chrono::steady_clock::period>(
        std::chrono::duration<double>(std::max(*due, now)));
    // Moments already past were raised to the present above, so the date returned never lies
    // behind the clock.
    return LoopClock::time_point(LoopClock::time_point::duration(
        static_cast<LoopClock::time_point::rep>(std::ceil(ticks.count())) + 1));
}

// Drops everything without calling a single start, stop or completion handler, and returns to the
// instant clock.
void Animator::reset() {
    blocks_.clear();
    animations_.clear();
    tickers_.clear();
    if (timer_) timer_->invalidate();
    timer_.reset();
    tickScheduled_ = false;
    // Earlier than any ticker's end, so nextDueDate does not take a new ticker for one that has
    // been stepped there.
    lastTick_ = -std::numeric_limits<double>::infinity();
    enabled_ = true;
    clock_ = AnimationClock::Instant;
    LoopClock::setManual(false);
    frameRequest_ = nullptr;
}

// --- Recording ------------------------------------------------------------------

void Animator::begin(const std::string& animationID, void* context) {
    auto block = std::make_unique<Block>();
    if (!blocks_.empty()) {
        // Nested blocks start from the settings of the block around them.
        const Block& outer = *blocks_.back();
        block->duration = outer.duration;
        block->delay = outer.delay;
        block->curve = outer.curve;
    }
    // The ID, the context and the handlers belong to each block alone and are not inherited.
    block->animationID = animationID;
    block->context = context;
    blocks_.push_back(std::move(block));
}

bool Animator::isRecording() const { return enabled_ && !blocks_.empty(); }

// Like the setters after it, changes the innermost open block and does nothing outside one.
void Animator::setDuration(double seconds) {
    if (!blocks_.empty()) blocks_.back()->duration = seconds;
}
void Animator::setDelay(double seconds) {
    if (!blocks_.empty()) blocks_.back()->delay = seconds;
}
void Animator::setCurve(UIViewAnimationCurve curve) {
    if (!blocks_.empty()) blocks_.back()->curve = curve;
}
void Animator::setTransition(UIViewAnimationTransition, const Ref<UIView>&) {
    // FIXME: flips and curls are drawn as a plain change at the end of the
    // block; their timing and callbacks are kept.
}
void Animator::setWillStart(UIView::AnimationStartHandler handler) {
    if (!blocks_.empty()) blocks_.back()->willStart = std::move(handler);
}
void Animator::setDidStop(UIView::AnimationStopHandler handler) {
    if (!blocks_.empty()) blocks_.back()->didStop = std::move(handler);
}
void Animator::setCompletion(std::function<void(bool)> completion) {
    if (!blocks_.empty()) blocks_.back()->completion = std::move(completion);
}

// Notes where a view starts from. Only its first change in a block counts, since commit reads the
// final state from the view itself and later changes are included in that.
void Animator::recordChange(UIView& view, const PresentationState& before) {
    if (blocks_.empty()) return;
    Block& block = *blocks_.back();
    for (const auto& change : block.changes)
        if (change.first.lock().get() == &view) return;
    // An animation already moving this view continues from where it is on
    // screen, and gives the view up to the new one.
    PresentationState from = before;
    for (const auto& animation : animations_) {
        auto& tracks = animation->tracks;
        auto it = std::find_if(tracks.begin(), tracks.end(), [&](const Animation::Track& t) { return t.key == &view; });
        if (it == tracks.end()) continue;
        double now = this->now();
        // May be below 0 during the delay, in which case the view has not left its start. With a
        // linear second from x 0 to 100, a view caught after 0.25 seconds starts the new animation
        // at 25. A zero duration counts as complete.
        double t = animation->duration > 0 ? (now - animation->start - animation->delay) / animation->duration : 1;
        if (t > 0) from = interpolate(it->from, it->to, animationCurveValue(animation->curve, t));
        else from = it->from;
        tracks.erase(it);
        // An animation that still has other views carries on with them. One that never had any is
        // not marked here, so it runs its time and reports that it finished.
        if (tracks.empty()) animation->done = true;
    }
    block.changes.emplace_back(std::static_pointer_cast<UIView>(view.weak_from_this().lock()), from);
}

void Animator::commit() {
    if (blocks_.empty()) return;
    std::unique_ptr<Block> block = std::move(blocks_.back());
    blocks_.pop_back();

    // Animations that lost every view to this block are marked done and end,
    // unfinished, on the next tick.
    auto animation = std::make_shared<Animation>();
    animation->animationID = block->animationID;
    animation->context = block->context;
    // Time runs from the commit and not from begin, so slow work inside a block costs no animation
    // time.
    animation->start = now();
    animation->duration = std::max(0.0, block->duration);
    animation->delay = std::max(0.0, block->delay);
    animation->curve = block->curve;
    animation->willStart = std::move(block->willStart);
    animation->didStop = std::move(block->didStop);
    animation->completion = std::move(block->completion);
    // The end state is read here, so the changes must have been made before commit. Views that
    // have gone since are skipped, and a block left with none still becomes an animation so that
    // its handlers are called.
    for (auto& [weakView, from] : block->changes) {
        Ref<UIView> view = weakView.lock();
        if (!view) continue;
        animation->tracks.push_back({view, view.get(), from, modelState(*view)});
    }
    animations_.push_back(animation);
    scheduleTick();
}

// --- Presentation ---------------------------------------------------------------

PresentationState Animator::presentation(const UIView& view) const {
    PresentationState model = modelState(view);
    if (animations_.empty() || clock_ == AnimationClock::Instant) return model;
    double now = this->now();
    for (const auto& animation : animations_) {
        for (const auto& track : animation->tracks) {
            if (track.key != &view) continue;
            double elapsed = now - animation->start - animation->delay;
            // Time may be up before a tick has removed the animation; the view already shows its
            // final state.
            if (elapsed >= animation->duration) return model;
            // Through the delay the view stays where it started, although its own properties hold
            // the new values.
            if (elapsed <= 0) return track.from;
            // With delay 0.1 and duration 0.2, a view asked for 0.2 seconds after the commit has
            // elapsed 0.1, progress 0.5, and under ease-in-out stands exactly halfway.
            PresentationState s = interpolate(track.from, track.to, animationCurveValue(animation->curve, elapsed / animation->duration));
            // Changes made after the animation started without animating
            // show at once.
            if (track.to.bounds.size != model.bounds.size || track.to.center != model.center) return model;
            return s;
        }
    }
    return model;
}

// True from the commit on, through the delay, until finish removes the animation or another block
// takes the view.
bool Animator::isAnimating(const UIView& view) const {
    for (const auto& animation : animations_)
        for (const auto& track : animation->tracks)
            if (track.key == &view) return true;
    return false;
}

// --- Tickers and the clock ----------------------------------------------------------

Animator::TickerId Animator::addTicker(Ticker ticker, double runsFor) {
    TickerId id = nextTicker_++;
    // Elapsed time is counted from here. runsFor only tells nextDueDate when a step matters; what
    // ends a ticker is its own step returning false, or removeTicker.
    tickers_.push_back({id, now(), std::move(ticker), runsFor});
    scheduleTick();
    return id;
}

void Animator::removeTicker(TickerId id) {
    std::erase_if(tickers_, [&](const TickerEntry& t) { return t.id == id; });
}

void Animator::scheduleTick() {
    switch (clock_) {
    // Nothing to arrange: advance and advanceTo tick by themselves.
    case AnimationClock::Manual: return;
    case AnimationClock::Real: ensureTimer(); return;
    case AnimationClock::Instant:
        // However many animations and tickers are added before the run loop gets to it, one queued
        // tick serves them all.
        if (tickScheduled_) return;
        tickScheduled_ = true;
        RunLoop::main().perform([this] {
            // Cleared before the tick, so that the tick can queue another one.
            tickScheduled_ = false;
            tick();
        });
        return;
    }
}

void Animator::ensureTimer() {
    if (timer_ && timer_->isValid()) return;
    timer_ = make<Timer>(kFrameInterval, true, [this](Timer&) { tick(); });
    RunLoop::main().addTimer(timer_, CommonModes);
}

void Animator::tick() {
    const bool instant = clock_ == AnimationClock::Instant;
    // Read once, so everything in this tick is judged at the same moment however long the handlers
    // take.
    const double now = this->now();
    lastTick_ = now;

    // Tickers first: they may start animations of their own.
    std::vector<TickerEntry> tickers = tickers_;
    for (const TickerEntry& entry : tickers) {
        // An earlier step in this pass may have removed this ticker, and then it must not run
        // again.
        if (std::none_of(tickers_.begin(), tickers_.end(), [&](const TickerEntry& t) { return t.id == entry.id; }))
            continue;
        // Infinite time lets a ticker that waits for a delay finish on its first step.
        double elapsed = instant ? std::numeric_limits<double>::infinity() : now - entry.start;
        if (!entry.step(elapsed)) removeTicker(entry.id);
    }

    // Both lists are drawn up before any handler runs, since handlers may commit new animations
    // and change animations_. Under the instant clock an animation that has not started lands in
    // both and starts and ends in this tick.
    std::vector<std::shared_ptr<Animation>> starting, ending;
    for (const auto& animation : animations_) {
        if (!animation->started && (instant || now >= animation->start + animation->delay)) starting.push_back(animation);
        if (instant || animation->done || now >= animation->end()) ending.push_back(animation);
    }
    for (const auto& animation : starting) {
        animation->started = true;
        if (animation->willStart) animation->willStart(animation->animationID, animation->context);
    }
    // Reports an unfinished end only for an animation that lost all its views to later blocks.
    for (const auto& animation : ending) finish(animation, !animation->done || !animation->tracks.empty());

    // After the handlers, so the frame includes what they changed.
    if (frameRequest_) frameRequest_();
    if (!hasRunningAnimations()) {
        if (timer_) timer_->invalidate();
        timer_.reset();
    } else if (instant) {
        // The instant clock has no repeating timer, so whatever is still running needs another
        // tick queued.
        scheduleTick();
    }
}

void Animator::finish(const std::shared_ptr<Animation>& animation, bool finished) {
    auto it = std::find(animations_.begin(), animations_.end(), animation);
    // A handler called earlier in the same tick may have cleared the list, for example through
    // reset; the animation then ends without its callbacks.
    if (it == animations_.end()) return;
    // Removed before its handlers run, so they no longer find it among the running animations.
    animations_.erase(it);
    // An animation can lose its views during its delay and end before it started. It still gets
    // its start handler first, so a stop never comes without a start.
    if (!animation->started) {
        animation->started = true;
        if (animation->willStart) animation->willStart(animation->animationID, animation->context);
    }
    if (animation->didStop) animation->didStop(animation->animationID, finished, animation->context);
    if (animation->completion) animation->completion(finished);
}

} // namespace zd::detail
