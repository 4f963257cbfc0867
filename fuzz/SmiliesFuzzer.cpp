// Any bytes as a post body. Turning emoticons into image tags removes only
// emoticon text (the result without the tags it inserted keeps the body's
// characters in order), leaves nothing to turn a second time, and inserts
// only tags of the table's images.
#include "core/state/Smilies.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view tagStart = "<zdimg src=\"bundle://Smilies.bundle/";
constexpr std::string_view tagEnd = "\"/>";

bool isTableImage(std::string_view image) {
    for (const zd::Smiley& row : zd::smileyTable())
        if (row.image == image) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string parsed = zd::parseSmilies(body);
    if (zd::parseSmilies(parsed) != parsed) std::abort();

    // Take out every image tag; what is left is a subsequence of the body.
    std::string left;
    std::string_view rest = parsed;
    while (!rest.empty()) {
        size_t at = rest.find(tagStart);
        if (at == std::string_view::npos) {
            left.append(rest);
            break;
        }
        left.append(rest.substr(0, at));
        rest.remove_prefix(at);
        size_t end = rest.find(tagEnd, tagStart.size());
        // An opening the body left unclosed is the body's own text.
        if (end == std::string_view::npos) {
            left.append(rest);
            break;
        }
        // So is one that a later opening (an inserted tag) interrupts.
        if (size_t again = rest.find(tagStart, 1); again < end) {
            left.append(rest.substr(0, again));
            rest.remove_prefix(again);
            continue;
        }
        rest.remove_prefix(tagStart.size());
        end -= tagStart.size();
        // Tags the body brought along may name anything; the others name the table's images.
        if (body.find(std::string(tagStart) + std::string(rest.substr(0, end + tagEnd.size()))) ==
                std::string_view::npos &&
            !isTableImage(rest.substr(0, end)))
            std::abort();
        rest.remove_prefix(end + tagEnd.size());
    }
    size_t next = 0;
    for (char c : left) {
        next = body.find(c, next);
        if (next == std::string_view::npos) std::abort();
        ++next;
    }
    return 0;
}
