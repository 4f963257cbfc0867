/*
 * Builds the dictionary of branding options and sets it on the shared application object; the tab
 * hook ignores both arguments and returns 0.
 */
#include "app/Branding.h"

#include "core/addon/ZendrelApplication.h"

namespace zd {

Value brandingOptions() {
    return Dictionary{{"ZD_BRANDED_FORUM_NAME", "Zendrel"},
                      {"ZD_BRANDED_APP_ID", StoreApplicationID},
                      {"ZD_BRANDED_FORUM_ID", "0"},
                      {"ZD_BRANDED_FORUM_URL", ""}};
}

void brandingMenuInit() { ZendrelApplication::application()->setOptions(brandingOptions()); }

int brandingSaveTabs(const Value&, const Value&) { return 0; }

} // namespace zd
