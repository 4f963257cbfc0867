// The colour of a poll option's slice, shared by its row's label and the
// chart's fill: ten hues, each ten options on 0.1 lighter in every
// component, not clamped (from the eleventh option on a component may pass
// 1.0; the drawing clamps it).
#pragma once

#include <array>
#include <cstddef>

namespace zd {

std::array<float, 3> pollSliceColor(std::size_t index);

} // namespace zd
