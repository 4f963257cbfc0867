// Build flags, fixed when the program is compiled; all off in the unbranded
// edition. A branded build is bound to one forum; the simulator flag and zdF
// turn the rating prompt and the push registration off at launch.
#pragma once

#ifndef ZD_BRANDED
#define ZD_BRANDED 0
#endif

namespace zd {

inline constexpr bool zdIsBranded = ZD_BRANDED != 0;
inline constexpr bool zdIsSimulator = false;
inline constexpr bool zdF = false;
inline constexpr bool zdIsDebug = false;

} // namespace zd
