// The stock sheet whose colours and fonts the toolkit reads.
//
// Views ask the global style sheet for named colours and fonts; those live
// on LTDefaultStyleSheet and its subclasses. When the application installs
// a sheet of another kind (a test may), the toolkit falls back to one stock
// sheet of its own rather than drawing without colours.
#pragma once

#include "lattice/style/LTDefaultStyleSheet.h"

namespace zd {

// The global sheet when it is a stock sheet, else a stock sheet kept for
// the purpose.
LTDefaultStyleSheet& LTSheet();

} // namespace zd
