// The session cookies kept across launches.
//
// The data manager archives the shared cookie store into its cookie archive
// (the "cookies" entry of the dictionary kept under "ZD_COOKIES") after every
// add-on request and when the program leaves the foreground, and puts the
// archived cookies back into the store at launch. Cookies whose value is
// longer than MaxSavedCookieValueLength characters are neither archived nor
// restored. Other entries of the archive belong to other screens and are
// left as they are.
#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>

namespace zd {

class HTTPCookieStorage;

inline constexpr size_t MaxSavedCookieValueLength = 4000;
inline constexpr const char* SavedCookiesKey = "cookies";

// Replaces archive["cookies"] with the properties of every cookie of the
// store whose value is short enough, in the store's order.
void archiveSessionCookies(const HTTPCookieStorage& store, Value& archive);

// Sets every archived cookie whose value is short enough into the store;
// entries that are no cookie are skipped.
void restoreSessionCookies(const Value& archive, HTTPCookieStorage& store);

} // namespace zd
