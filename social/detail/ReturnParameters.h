// The one reader of the addresses a sign-in comes back on, shared by the
// in-app dialog ("snconnect://success#access_token=...") and the session's
// opened addresses ("sn<id>://authorize#..."), so the two can never
// disagree on what a return says.
//
// A return's parameters are those of its fragment, or of its query when it
// has no fragment. Pieces are split on "&", key and value on the first "=";
// a key is matched exactly as written ("machine_access_token" is not
// "access_token"), the first piece with a key is the one that counts, and
// values are percent-decoded. A piece without "=" names nothing.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd::social {

Dictionary returnParameters(std::string_view url);
std::optional<std::string> returnParameter(std::string_view url, std::string_view key);

// An "expires_in" read as whole seconds: digits only, with an optional
// leading "-", in range; anything else (empty, "abc", "5s") is nothing, and
// a return whose lifetime is nothing carries no token.
std::optional<std::int64_t> lifetimeSeconds(std::string_view text);

} // namespace zd::social
