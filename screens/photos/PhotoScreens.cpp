#include "screens/photos/PhotoScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/photos/PhotoViewController.h"

namespace zd {

void registerPhotoScreens() {
    ClassRegistry::shared().registerInitializer("PhotoViewController", "initWithQuery:", [](Value query) {
        return PhotoViewController::initWithQuery(query);
    });
}

} // namespace zd
