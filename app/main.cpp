#include "platform/foundation/Log.h"

int main() {
    zd::zlog("Zendrel starting");
    return 0;
}
