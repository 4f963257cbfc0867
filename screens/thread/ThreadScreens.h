// The thread screens' entry: registers their classes with the class
// registry (the URL map opens them by name) and marks the thread screen's
// path as one that links in posts may open.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerThreadScreens() has run.
inline constexpr URLMapRegistration ThreadScreenAddresses[] = {
    {.pattern = "zd://threadTableView/(initWithThreadID:)",
     .className = "ThreadTableViewController", .contentLinks = true},
    {.pattern = "zd://postView/(initWithPostID:)", .className = "PostViewController", .contentLinks = true},
};

void registerThreadScreens();

} // namespace zd
