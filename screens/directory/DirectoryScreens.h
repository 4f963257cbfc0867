// The forum directory's screens, registered with the class registry for the
// URL map: "CategoryTabController" ("zd://categoryBrowser") and
// "CategoryTableViewController" ("initWithCategoryID:query:").
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerDirectoryScreens() has run.
inline constexpr URLMapRegistration DirectoryScreenAddresses[] = {
    {.pattern = "zd://categoryBrowser",
     .className = "CategoryTabController", .kind = URLMapRegistration::Kind::Shared},
    {.pattern = "zd://categoryTableView/(initWithCategoryID:)",
     .className = "CategoryTableViewController", .kind = URLMapRegistration::Kind::Shared},
};

void registerDirectoryScreens();

} // namespace zd
