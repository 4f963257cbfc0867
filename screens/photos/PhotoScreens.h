// The photo screens' one registration: PhotoViewController under
// "initWithQuery:" for "zd://photoView". The path is not one that links in
// posts may open.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerPhotoScreens() has run.
inline constexpr URLMapRegistration PhotoScreenAddresses[] = {
    {.pattern = "zd://photoView", .className = "PhotoViewController", .selector = "initWithQuery:"},
};

void registerPhotoScreens();

} // namespace zd
