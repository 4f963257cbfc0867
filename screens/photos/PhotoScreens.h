// The photo screens' one registration: PhotoViewController under
// "initWithQuery:" for "zd://photoView". The path is not one that links in
// posts may open.
#pragma once

namespace zd {

void registerPhotoScreens();

} // namespace zd
