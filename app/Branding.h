// The build's branding: the options that bind a build to a forum.
//
// The unbranded edition names itself "Zendrel", forum "0" and no forum
// address; a branded build replaces these constants (and may add options
// that adjust the screens) and fills brandingSaveTabs. brandingMenuInit()
// hands the options to the application object at launch.
#pragma once

#include "platform/foundation/Value.h"

namespace zd {

// The product's identifier in the application store.
inline constexpr const char* StoreApplicationID = "510274913";

// The options of this build.
Value brandingOptions();
// Hands brandingOptions() to ZendrelApplication::setOptions().
void brandingMenuInit();
// Where a branded build keeps its own tab order; does nothing here.
int brandingSaveTabs(const Value& tabs, const Value& order);

} // namespace zd
