// The thread screens' entry: registers their classes with the class
// registry (the URL map opens them by name) and marks the thread screen's
// path as one that links in posts may open.
#pragma once

namespace zd {

void registerThreadScreens();

} // namespace zd
