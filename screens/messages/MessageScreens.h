// Registers the message screens for the URL map: the message folders
// ("zd://PMs"), one message ("zd://PMs/(initWithPMID:)") and the
// conversations ("zd://conversations"). None of them may be opened by a
// link in a post.
#pragma once

namespace zd {

void registerMessageScreens();

} // namespace zd
