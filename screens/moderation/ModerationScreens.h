// The moderation screen's one entry: registers ModerationViewController
// with the class registry ("init", and "setModerationMode:",
// "setPermissions:", "setData:" to set it up by name). It has no path:
// the thread screen and the profile create it and push it.
#pragma once

namespace zd {

void registerModerationScreens();

} // namespace zd
