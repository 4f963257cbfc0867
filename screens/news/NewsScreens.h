// Registers the news screen for the URL map.
#pragma once

namespace zd {

void registerNewsScreens();

} // namespace zd
