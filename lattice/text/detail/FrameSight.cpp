/*
 * Turns a chain of frames into two arrays that never decrease, so that the frames in sight are
 * found by two binary searches. The constructor walks the chain once, taking each frame's reach
 * with its descendants. The frames are held by plain pointers, so the chain must outlive this
 * object.
 */
#include "lattice/text/detail/FrameSight.h"

#include "lattice/text/LTStyledFrame.h"

#include <algorithm>
#include <limits>

namespace zd::detail {

namespace {

// The frame's bounds and those of all it holds, without recursion.
CGRect reachOf(const LTStyledFrame& frame) {
    CGRect reach = frame.bounds();
    std::vector<const LTStyledFrame*> pending;
    if (frame.firstChildFrame()) pending.push_back(frame.firstChildFrame().get());
    while (!pending.empty()) {
        const LTStyledFrame* inner = pending.back();
        pending.pop_back();
        reach = CGRectUnion(reach, inner->bounds());
        // Siblings are followed only among descendants: the next frame of the one asked about is
        // no part of its reach.
        if (inner->nextFrame()) pending.push_back(inner->nextFrame().get());
        if (inner->firstChildFrame()) pending.push_back(inner->firstChildFrame().get());
    }
    return reach;
}

} // namespace

FrameSight::FrameSight(LTStyledFrame* first) {
    for (LTStyledFrame* frame = first; frame; frame = frame->nextFrame().get()) frames_.push_back(frame);
    bottoms_.resize(frames_.size());
    tops_.resize(frames_.size());
    CGFloat lowest = -std::numeric_limits<CGFloat>::infinity();
    for (size_t i = 0; i < frames_.size(); ++i) {
        const CGRect reach = reachOf(*frames_[i]);
        lowest = std::max(lowest, CGRectGetMaxY(reach));
        bottoms_[i] = lowest;
        tops_[i] = CGRectGetMinY(reach);
    }
    // Tops of 0, 20, 15 become 0, 15, 15; an empty chain never enters the loop.
    for (size_t i = frames_.size(); i-- > 1;) tops_[i - 1] = std::min(tops_[i - 1], tops_[i]);
}

std::span<LTStyledFrame* const> FrameSight::inSight(CGFloat top, CGFloat bottom) const {
    const auto from = size_t(std::partition_point(bottoms_.begin(), bottoms_.end(), [&](CGFloat y) { return y < top; }) -
                             bottoms_.begin());
    const auto to = size_t(std::partition_point(tops_.begin(), tops_.end(), [&](CGFloat y) { return y <= bottom; }) -
                           tops_.begin());
    // With a bottom above the top, `to` can fall short of `from`; the unsigned difference would
    // wrap, so the span is made empty.
    return std::span<LTStyledFrame* const>(frames_).subspan(from, std::max(from, to) - from);
}

} // namespace zd::detail
