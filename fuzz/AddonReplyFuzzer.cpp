// Any bytes as a reply of the forum add-on. The envelope is read exactly
// when the text is a JSON object, the counts passed on are the reply's own
// keys, and reading the written envelope again gives the same answers.
#include "core/addon/AddonReply.h"
#include "core/codecs/JSONAdditions.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zd::AddonReply reply = zd::AddonReply::parse(text);
    std::optional<zd::Value> plain = zd::JSONValue(text);
    if (reply.isParsed() != (plain && plain->isDictionary())) std::abort();
    if (!reply.isParsed()) {
        if (reply.succeeded() || reply.code() != 0 || !reply.message().empty()) std::abort();
        return 0;
    }
    const zd::Value counts = reply.counts();
    if (!counts.isDictionary() || counts.dictionary().size() > 2) std::abort();
    for (const char* key : {"pm_notices", "sub_notices"}) {
        const zd::Value* kept = counts.dictionary().find(key);
        const zd::Value* sent = reply.envelope().dictionary().find(key);
        if ((kept == nullptr) != (sent == nullptr) || (kept && !(*kept == *sent))) std::abort();
    }
    std::optional<std::string> written = zd::JSONFragment(reply.envelope());
    if (!written) return 0;  // a value the writer refuses (not-a-number) is no fault
    zd::AddonReply again = zd::AddonReply::parse(*written);
    if (!again.isParsed() || again.succeeded() != reply.succeeded() || again.code() != reply.code() ||
        again.message() != reply.message() || !(again.data() == reply.data()))
        std::abort();
    return 0;
}
