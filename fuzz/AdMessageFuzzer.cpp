// Any bytes as the URL an ad page navigates to. Only the two message
// schemes make a message; its parameters have lower-case keys and text
// values in UTF-8 (a pair that is none, escaped or raw, is left out, as the
// JSON that answers pages could not carry it unchanged); an "akmsg" message
// written back as a URL, with its parameters encoded, reads as the same
// message.
#include "ads/AKNetworkUtilities.h"
#include "ads/AKNotification.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isUTF8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead < 0x80) length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (c < low || c > high) : (c >> 6) != 0x2) return false;
        }
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<zd::URL> url = zd::URL::parse(text);
    if (!url) return 0;
    zd::Ref<zd::AKNotification> message = zd::AKNotification::notificationFromURL(*url);
    if (!message) return 0;
    if (!zd::AKNotification::isNotificationURL(*url) || message->name().empty()) std::abort();
    for (const auto& [key, value] : message->parameters()) {
        if (!value.isString() || !isUTF8(key.view()) || !isUTF8(value.stringValue())) std::abort();
        for (char c : key.view())
            if (c >= 'A' && c <= 'Z') std::abort();
    }
    if (!zd::AKNotification::isAKMSGNotificationURL(*url)) return 0;

    std::string written = "akmsg://ad/" + message->name();
    char separator = '?';
    for (const auto& [key, value] : message->parameters()) {
        written += separator + zd::AKNetworkUtilities::encodeURL(key.view()) + "=" +
                   zd::AKNetworkUtilities::encodeURL(value.stringValue());
        separator = '&';
    }
    std::optional<zd::URL> again = zd::URL::parse(written);
    if (!again) std::abort();
    zd::Ref<zd::AKNotification> reread = zd::AKNotification::notificationFromURL(*again);
    if (!reread || reread->name() != message->name() ||
        reread->parameters().size() != message->parameters().size())
        std::abort();
    for (const auto& [key, value] : message->parameters()) {
        const zd::Value* same = reread->parameters().find(key.view());
        if (!same || !(*same == value)) std::abort();
    }
    return 0;
}
