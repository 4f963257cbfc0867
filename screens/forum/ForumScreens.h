// Registers the forum screens with the class registry (the URL map creates
// them by name) and marks the forum paths as ones content links may open.
#pragma once

namespace zd {

void registerForumScreens();

} // namespace zd
