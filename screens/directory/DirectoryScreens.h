// The forum directory's screens, registered with the class registry for the
// URL map: "CategoryTabController" ("zd://categoryBrowser") and
// "CategoryTableViewController" ("initWithCategoryID:query:").
#pragma once

namespace zd {

void registerDirectoryScreens();

} // namespace zd
