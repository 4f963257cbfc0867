// The web screens, registered with the class registry for the URL map:
// "LTWebController" (the map's "*": web addresses only) and
// "GenericWebViewController", both by "initWithNavigatorURL:query:". They are
// the screens content links may open ("*").
#pragma once

namespace zd {

void registerWebScreens();

} // namespace zd
