// The status bar's network-activity indicator, shared by every kind of
// network work the program runs: the add-on's requests, the loader queue's
// loads and the HTTP client's streams each keep their own count and say
// here when theirs leaves zero and when it comes back. The indicator shows
// while any kind is running, so one kind ending never hides another's.
#pragma once

namespace zd {

// A kind of network work started its first request, or ended its last.
// Each start is matched by one end; from any thread.
void networkActivityStarted();
void networkActivityEnded();

} // namespace zd
