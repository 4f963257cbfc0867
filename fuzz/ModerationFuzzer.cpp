// Any bytes as the data of a "get_spam_data" reply, read as for a XenForo
// forum and as for any other. The spam controls are left out only on
// XenForo, for data with a "no_spam" key, and then nothing else is kept.
// With them every member and every id of the reply is kept, in order, as
// text; ban groups are kept only where the form may ban (always on
// XenForo), and then they are the reply's own. Reading twice gives the same.
#include "fuzz/ReplyData.h"
#include "screens/moderation/SpamDataReply.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool same(const zd::SpamDataReply& a, const zd::SpamDataReply& b) {
    return a.allowSpamControls == b.allowSpamControls && a.users == b.users && a.userIDs == b.userIDs &&
           a.punitive == b.punitive && zd::Value(a.banGroups) == zd::Value(b.banGroups);
}

// Each entry of the list, a text where the reply gave one.
bool keptAsListed(const std::vector<std::string>& kept, const zd::Value& list) {
    const zd::Array& entries = list.array();
    if (kept.size() != entries.size()) return false;
    for (size_t i = 0; i < kept.size(); ++i)
        if (entries[i].isString() && kept[i] != entries[i].string()) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    std::optional<zd::Value> parsed = zd::fuzz::replyData(bytes, size);
    if (!parsed) return 0;
    // Read as the screens read a reply: through a constant value, which no lookup changes.
    const zd::Value& data = *parsed;
    const bool noSpam = data.isDictionary() && data.dictionary().find("no_spam") != nullptr;
    for (bool xen : {false, true}) {
        const zd::SpamDataReply spam = zd::readSpamData(data, xen);
        if (spam.allowSpamControls == (xen && noSpam)) std::abort();
        if (!spam.allowSpamControls) {
            if (!same(spam, zd::SpamDataReply())) std::abort();
            continue;
        }
        if (!keptAsListed(spam.users, data["users"]) || !keptAsListed(spam.userIDs, data["userids"]))
            std::abort();
        if (xen && !spam.punitive) std::abort();
        if (!xen && spam.punitive != data["punitive"].boolValue()) std::abort();
        const zd::Value& groups = data["ban_usergroups"];
        const zd::Value expected = spam.punitive && groups.isDictionary() ? groups : zd::Value(zd::Dictionary());
        if (!(zd::Value(spam.banGroups) == expected)) std::abort();
        if (!same(zd::readSpamData(data, xen), spam)) std::abort();
    }
    return 0;
}
