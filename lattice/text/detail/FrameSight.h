// Where the frames of a long chain of styled-text frames lie (private to
// the frames), so that drawing a long post goes straight to the frames in
// sight rather than past every frame before them.
//
// A chain's frames follow the text's lines from top to bottom, but not
// strictly: a float or a tall picture reaches below frames after it, and a
// box reaches as far as what it holds. So each frame is known by the
// lowest bottom of it and every frame before it, and the highest top of it
// and every frame after it, each with all it holds: the frames before the
// first whose lowest bottom reaches the sight, and from the first whose
// highest top lies below it, are out of sight. A chain's frames do not
// move once laid out, so a chain is noted once, when it is first drawn.
#pragma once

#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <span>
#include <vector>

namespace zd {
class LTStyledFrame;
}

namespace zd::detail {

class FrameSight {
public:
    // Chains shorter than this are passed frame by frame.
    static constexpr size_t kShortest = 32;

    explicit FrameSight(LTStyledFrame* first);

    // The frames that may lie in sight from `top` to `bottom`, in order.
    std::span<LTStyledFrame* const> inSight(CGFloat top, CGFloat bottom) const;

private:
    std::vector<LTStyledFrame*> frames_;
    std::vector<CGFloat> bottoms_, tops_;
};

} // namespace zd::detail
