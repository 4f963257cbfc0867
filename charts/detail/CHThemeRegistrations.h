// The registration flag of each theme's file. CHTheme.cpp reads them all,
// so the linker keeps every theme, and with it its registration.
#pragma once

namespace zd::detail {

extern const bool slateThemeRegistered;
extern const bool plainBlackThemeRegistered;
extern const bool plainWhiteThemeRegistered;
extern const bool stocksThemeRegistered;
extern const bool darkGradientThemeRegistered;

} // namespace zd::detail
