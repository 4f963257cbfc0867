/*
 * Turns a spam reply's data into the form's plain fields; names and ids pass through one helper,
 * so each list keeps its reply's order and duplicates.
 */
#include "screens/moderation/SpamDataReply.h"

#include "core/addon/AddonReply.h"

namespace zd {

namespace {

std::vector<std::string> texts(const Value& list) {
    std::vector<std::string> result;
    for (const Value& entry : reply::elements(list)) result.push_back(entry.stringValue());
    return result;
}

} // namespace

SpamDataReply readSpamData(const Value& data, bool xen) {
    SpamDataReply spam;
    // Nothing else is read here: the controls stay off and both lists stay empty.
    if (xen && data.isDictionary() && data.dictionary().contains("no_spam")) return spam;
    spam.allowSpamControls = true;
    spam.users = texts(data["users"]);
    spam.punitive = xen || data["punitive"].boolValue();
    if (spam.punitive && data["ban_usergroups"].isDictionary()) spam.banGroups = data["ban_usergroups"].dictionary();
    spam.userIDs = texts(data["userids"]);
    return spam;
}

} // namespace zd
