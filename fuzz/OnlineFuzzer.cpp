// Any bytes as the data of an "online" reply. The members kept are the
// objects of the reply's list, in order, or none where it gave no list; the
// guests are its count read as every count is. Each
// member falls in one of the index's groups ("#", "A" to "Z") and opens
// the own profile exactly when marked "me", else the profile whose id the
// address carries, escaped so that it stays one path segment. Reading
// twice gives the same.
#include "core/addon/AddonReply.h"
#include "fuzz/ReplyData.h"
#include "screens/profile/OnlineReply.h"
#include "screens/profile/OnlineTableViewController.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The segment's text; none when it holds anything but unreserved
// characters and whole escapes.
std::optional<std::string> segmentText(std::string_view segment) {
    std::string text;
    for (size_t i = 0; i < segment.size(); ++i) {
        if (unreserved(segment[i])) {
            text += segment[i];
        } else if (segment[i] == '%' && i + 2 < segment.size() && hexDigit(segment[i + 1]) >= 0 &&
                   hexDigit(segment[i + 2]) >= 0) {
            text += static_cast<char>(hexDigit(segment[i + 1]) * 16 + hexDigit(segment[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return text;
}

bool isIndexTitle(const std::string& group) {
    return group == "#" || (group.size() == 1 && group[0] >= 'A' && group[0] <= 'Z');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    std::optional<zd::Value> parsed = zd::fuzz::replyData(bytes, size);
    if (!parsed) return 0;
    // Read as the screens read a reply: through a constant value, which no lookup changes.
    const zd::Value& data = *parsed;
    const zd::OnlineReply online = zd::readOnline(data);
    if (!online.users.isArray() || !(online.users == zd::Value(zd::reply::rows(data["users"])))) std::abort();
    for (const zd::Value& member : online.users.array())
        if (!member.isDictionary()) std::abort();
    if (online.guests != zd::reply::count(data["num_guests"]) || online.guests < 0 || online.guests > zd::reply::kMaxCount)
        std::abort();

    const std::string own = "zd://profile";
    const std::string other = "zd://profileNormal/";
    for (const zd::Value& member : online.users.array()) {
        if (!isIndexTitle(zd::OnlineTableViewController::groupOf(member["username"].stringValue()))) std::abort();
        const std::string path = zd::OnlineTableViewController::profilePathFor(member);
        if (member.contains("me")) {
            if (path != own) std::abort();
            continue;
        }
        if (path.compare(0, other.size(), other) != 0) std::abort();
        std::optional<std::string> id = segmentText(std::string_view(path).substr(other.size()));
        if (!id || *id != member["userid"].stringValue()) std::abort();
    }

    const zd::OnlineReply again = zd::readOnline(data);
    if (again.guests != online.guests || !(again.users == online.users)) std::abort();
    return 0;
}
