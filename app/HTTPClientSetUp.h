// What the platform would tell the HTTP client of the program: its name
// and version, for the user agent, and the indicator to show while the
// client's streams run. main.cpp calls setUpHTTPClient once before the
// application starts; a test of the program as it is wired calls it too.
//
// The client counts its own streams and says "shown" and "hidden" in turn
// (NKHTTPRequest::setNetworkActivityIndicatorHandler); the handler set here
// passes each on as the start and the end of the client's share of the
// status bar's indicator (platform/ui/NetworkActivity.h), which it shares
// with the add-on's requests and the loader queue's loads.
#pragma once

namespace zd {

class Bundle;

void setUpHTTPClient(const Bundle& bundle);

} // namespace zd
