/*
 * Holds the one settings object, built on first use, addresses empty.
 */
#include "social/SNSettings.h"

namespace zd {

SNSettings& SNSettings::shared() {
    static SNSettings settings;
    return settings;
}

} // namespace zd
