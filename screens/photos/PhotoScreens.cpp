/*
 * Maps the photo addresses and registers the initializer that turns a query into a photo browser,
 * so that a mapped address can open one.
 */
#include "screens/photos/PhotoScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/photos/PhotoViewController.h"

namespace zd {

void registerPhotoScreens() {
    registerScreenAddresses(PhotoScreenAddresses);
    ClassRegistry::shared().registerInitializer("PhotoViewController", "initWithQuery:", [](Value query) {
        return PhotoViewController::initWithQuery(query);
    });
}

} // namespace zd
