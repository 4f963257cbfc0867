// registerScreenAddresses: a folder's zd:// addresses, declared beside its
// screens.
//
// Each folder keeps its addresses in a table in its …Screens.h (pattern,
// class, how it opens, its initialiser and transition, whether links in
// content may open it) and hands it here from its register…Screens(), next
// to the classes' initialisers. Start-up maps every address declared
// (ZendrelApplication::urlMapRegistrations()); the content-link marks take
// effect at once.
#pragma once

#include "core/addon/ApplicationServices.h"

#include <span>

namespace zd {

void registerScreenAddresses(std::span<const URLMapRegistration> addresses);

} // namespace zd
