// AKPrivateUtilities: the private companion of each public ad object.
//
// Public ad classes (the banner, the request) keep their state in a private
// object found through this one map. The public object is the key and is
// not kept alive by it; the private object is. The owner removes its entry
// when it goes away. Main thread only.
#pragma once

#include "platform/foundation/Object.h"

namespace zd {

class AKPrivateUtilities {
public:
    static void setPrivateObject(Ref<Object> privateObject, const Object* key);
    static Ref<Object> privateObjectForKey(const Object* key);
    static void removePrivateObjectForKey(const Object* key);
};

} // namespace zd
