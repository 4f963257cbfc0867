// SpamDataReply: what the delete form keeps of a "get_spam_data" reply's
// data: whether it shows the spam controls, the members a spam deletion
// names, and, where it may ban them, the groups it may move them to.
//
// A XenForo forum answers "no_spam" (any value) when the content is not
// spam material; the form then has no spam section. XenForo may always
// ban, other forums when the reply says "punitive".
//
//   SpamDataReply spam = readSpamData(reply.data(), manager.isXEN());
#pragma once

#include "platform/foundation/Value.h"

#include <string>
#include <vector>

namespace zd {

struct SpamDataReply {
    bool allowSpamControls = false;
    // The rest is read only with the spam controls.
    std::vector<std::string> users;
    std::vector<std::string> userIDs;
    bool punitive = false;
    // Ban groups by id, in the reply's order; read only when punitive.
    Dictionary banGroups;
};

SpamDataReply readSpamData(const Value& data, bool xen);

} // namespace zd
