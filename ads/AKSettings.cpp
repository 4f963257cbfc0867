/*
 * Holds the single process-wide settings object, made on first use.
 */
#include "ads/AKSettings.h"

namespace zd {

AKSettings& AKSettings::shared() {
    static AKSettings settings;
    return settings;
}

} // namespace zd
