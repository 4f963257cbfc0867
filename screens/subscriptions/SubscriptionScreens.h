// Registers the subscriptions screen for the URL map.
#pragma once

namespace zd {

void registerSubscriptionScreens();

} // namespace zd
