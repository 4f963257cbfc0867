// Any bytes as a reply of the forum add-on. The envelope is read exactly
// when the text is a JSON object, the counts passed on are the reply's own
// keys read as counts, and reading the written envelope again gives the
// same answers. Every value in the reply, read through the reply readers,
// gives what a screen can hold: every element of a list, and every row that
// is an object, in order; counts within 0 to the most a count holds, agreeing
// with the value's number where it has one; finite numbers; and count
// texts of digits that read back as the count.
#include "core/addon/AddonReply.h"
#include "core/codecs/JSONAdditions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

namespace reply = zd::reply;

void checkReaders(const zd::Value& value, int depth) {
    const zd::Array rows = reply::rows(value);
    const zd::Array elements = reply::elements(value);
    if (!value.isArray() && (!rows.empty() || !elements.empty())) std::abort();
    if (value.isArray()) {
        // Every element, in order (compared by kind: a NaN is no equal of itself).
        if (elements.size() != value.size()) std::abort();
        for (size_t i = 0; i < elements.size(); ++i)
            if (elements[i].type() != value.array()[i].type()) std::abort();
        const auto isObject = [](const zd::Value& element) { return element.isDictionary(); };
        if (rows.size() != static_cast<size_t>(std::count_if(value.array().begin(), value.array().end(), isObject)))
            std::abort();
    }
    size_t next = 0;
    for (const zd::Value& row : rows) {
        if (!row.isDictionary()) std::abort();
        while (next < value.size() && !value.array()[next].isDictionary()) ++next;
        if (next == value.size() || !(value.array()[next] == row)) std::abort();
        ++next;
    }

    const std::optional<std::int64_t> countIf = reply::countIf(value);
    const std::int64_t count = reply::count(value);
    if (count < 0 || count > reply::kMaxCount || count != countIf.value_or(0)) std::abort();
    const std::optional<double> number = reply::number(value);
    if (number && !std::isfinite(*number)) std::abort();
    // A number read is the count, cut and brought into bounds.
    if (number && countIf && *countIf != std::clamp<double>(std::trunc(*number), 0, reply::kMaxCount)) std::abort();
    const std::string text = reply::countText(count);
    std::int64_t readBack = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), readBack);
    if (error != std::errc() || end != text.data() + text.size() || readBack != count) std::abort();
    const std::string shown = reply::numberText(number.value_or(0));
    if (shown.find_first_of("eEn") != std::string::npos) std::abort();

    if (depth == 0) return;
    for (const zd::Value& element : value.array()) checkReaders(element, depth - 1);
    for (const auto& [key, element] : value.dictionary()) checkReaders(element, depth - 1);
}

} // namespace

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
        if ((kept == nullptr) != (sent == nullptr)) std::abort();
        if (kept && (sent->isNull() ? !kept->isNull() : !(*kept == zd::Value(reply::count(*sent))))) std::abort();
    }
    checkReaders(reply.envelope(), 8);
    std::optional<std::string> written = zd::JSONFragment(reply.envelope());
    if (!written) return 0;  // a value the writer refuses (not-a-number) is no fault
    zd::AddonReply again = zd::AddonReply::parse(*written);
    if (!again.isParsed() || again.succeeded() != reply.succeeded() || again.code() != reply.code() ||
        again.message() != reply.message() || !(again.data() == reply.data()))
        std::abort();
    return 0;
}
