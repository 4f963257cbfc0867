// The readers of the addresses a sign-in comes back on: the session's
// opened addresses ("sn<id>://authorize#...") and the in-app dialog's
// redirects ("snconnect://success#access_token=...",
// "snconnect://cancel?error_code=...#_=_").
//
// The session reads the parameters of the fragment, or of the query when
// there is no fragment (returnParameters). The dialog reads a key wherever
// it stands in the address, the query's pieces before the fragment's
// (addressParameter): a network that adds a fragment to a cancel, as "#_=_",
// must not hide the error its query carries. Both split pieces on "&", key
// and value on the first "="; a key is matched exactly as written
// ("machine_access_token" is not "access_token"), the first piece with a key
// is the one that counts, and values are percent-decoded. A piece without
// "=" names nothing.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd::social {

Dictionary returnParameters(std::string_view url);
std::optional<std::string> returnParameter(std::string_view url, std::string_view key);

// The first value of the key in the query, else in the fragment.
std::optional<std::string> addressParameter(std::string_view url, std::string_view key);

// An "expires_in" read as whole seconds: digits only, with an optional
// leading "-", in range; anything else (empty, "abc", "5s") is nothing, and
// a return whose lifetime is nothing carries no token.
std::optional<std::int64_t> lifetimeSeconds(std::string_view text);

} // namespace zd::social
