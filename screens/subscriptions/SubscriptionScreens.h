// Registers the subscriptions screen for the URL map.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerSubscriptionScreens() has run.
inline constexpr URLMapRegistration SubscriptionScreenAddresses[] = {
    {.pattern = "zd://subscriptions", .className = "SubscriptionViewController"},
};

void registerSubscriptionScreens();

} // namespace zd
