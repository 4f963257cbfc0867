// The poll screen's part of the URL map: its class and initialisers. Its
// path is registered by each thread screen for itself, and is not one that
// content may link to.
#pragma once

namespace zd {

void registerPollScreens();

} // namespace zd
