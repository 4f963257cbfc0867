// Registers the message screens for the URL map: the message folders
// ("zd://PMs"), one message ("zd://PMs/(initWithPMID:)") and the
// conversations ("zd://conversations"). None of them may be opened by a
// link in a post.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerMessageScreens() has run.
inline constexpr URLMapRegistration MessageScreenAddresses[] = {
    {.pattern = "zd://PMs", .className = "PMTableViewController"},
    {.pattern = "zd://PMs/(initWithPMID:)", .className = "PMDetailTableViewController"},
    {.pattern = "zd://conversations", .className = "ConversationViewController"},
};

void registerMessageScreens();

} // namespace zd
