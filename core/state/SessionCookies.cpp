/*
 * Moves cookies between an HTTPCookieStorage and the list in an archive dictionary, with the same
 * length test on the way out and on the way back.
 */
#include "core/state/SessionCookies.h"

#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPCookieStorage.h"

#include <algorithm>

namespace zd {
namespace {

// Characters, not bytes: continuation bytes of UTF-8 sequences are not counted.
size_t characterCount(std::string_view text) {
    // "é" is the bytes C3 A9. A9 & C0 gives 80, so the second byte is left out and the count is 1.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isShortEnough(std::string_view value) {
    // No more bytes than the limit means no more characters either.
    if (value.size() <= MaxSavedCookieValueLength) return true;
    return characterCount(value) <= MaxSavedCookieValueLength;
}

} // namespace

void archiveSessionCookies(const HTTPCookieStorage& store, Value& archive) {
    Array saved;
    for (const HTTPCookie& cookie : store.cookies())
        if (isShortEnough(cookie.value())) saved.push_back(cookie.properties());
    // An existing dictionary is kept, so its other entries survive.
    if (!archive.isDictionary()) archive = Dictionary();
    archive.set(SavedCookiesKey, std::move(saved));
}

void restoreSessionCookies(const Value& archive, HTTPCookieStorage& store) {
    for (const Value& properties : archive[SavedCookiesKey].array()) {
        const Value& value = properties[HTTPCookie::ValueKey];
        // A missing or non-string value is not measured; fromProperties decides about such an
        // entry.
        if (value.isString() && !isShortEnough(value.string())) continue;
        if (std::optional<HTTPCookie> cookie = HTTPCookie::fromProperties(properties)) store.setCookie(*cookie);
    }
}

} // namespace zd
