/*
 * Tries candidate button indexes in a fixed order, range-checking each, and gives -1 when none
 * fits.
 */
#include "platform/ui/AlertButtons.h"

namespace zd {

long AlertButtons::safeAnswer() const {
    auto harmless = [&](long index) { return index >= 0 && index < count && index != destructive; };
    if (harmless(cancel)) return cancel;
    if (harmless(titledCancel)) return titledCancel;
    // Of two buttons, destructive 0 gives 1 - 0 = 1, and destructive 1 gives 0.
    if (count == 2 && (destructive == 0 || destructive == 1)) return 1 - destructive;
    if (count == 1 && harmless(0)) return 0;
    return -1;
}

long AlertButtons::returnAnswer() const {
    if (destructive >= 0) return safeAnswer();
    if (preferred >= 0 && preferred < count) return preferred;
    if (cancel >= 0 && cancel < count) return cancel;
    return count == 1 ? 0 : -1;
}

} // namespace zd
