/*
 * Hands out style chains by selector and control state, building each on its first request and
 * keeping it in the sheet's cache. A lookup tries the cache first, then walks the class tables
 * from subclass to parent, and runs the style method it finds. One process-wide slot holds the
 * global sheet and is filled on first use.
 */
#include "lattice/style/LTStyleSheet.h"

#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/LTStyle.h"

#include "platform/ui/UIApplication.h"

namespace zd {

namespace {

Ref<LTStyleSheet>& globalSheet() {
    static Ref<LTStyleSheet> sheet;
    return sheet;
}

} // namespace

const LTStyleSheet::StyleMethod* LTStyleSheet::StyleTable::find(std::string_view selector) const {
    for (const StyleTable* table = this; table; table = table->parent_)
        if (auto found = table->methods_.find(selector); found != table->methods_.end()) return &found->second;
    return nullptr;
}

LTStyleSheet::LTStyleSheet() {
    // Sheets live on the main thread, where memory warnings are posted, and
    // the token unsubscribes before the sheet is gone.
    memoryWarning_ = NotificationCenter::defaultCenter().observe(
        UIApplicationDidReceiveMemoryWarningNotification,
        [this](const Notification& notification) { didReceiveMemoryWarning(notification); });
}

LTStyleSheet::~LTStyleSheet() { memoryWarning_.reset(); }

Ref<LTStyleSheet> LTStyleSheet::globalStyleSheet() {
    Ref<LTStyleSheet>& sheet = globalSheet();
    if (!sheet) sheet = make<LTDefaultStyleSheet>();
    return sheet;
}

void LTStyleSheet::setGlobalStyleSheet(Ref<LTStyleSheet> sheet) { globalSheet() = std::move(sheet); }

// The selector and state are joined into one key: "tabBar" in state 1 is cached as "tabBar1", in
// state 0 as plain "tabBar".
Ref<LTStyle> LTStyleSheet::styleWithSelector(std::string_view selector, unsigned state) {
    // State 0 looks up under the selector itself, without making a key.
    std::string key;
    if (state != 0) key = std::string(selector) + std::to_string(state);
    const std::string_view lookup = state != 0 ? std::string_view(key) : selector;
    if (auto cached = styles_.find(lookup); cached != styles_.end()) return cached->second;
    // The key string is made only after a miss, so a state 0 hit allocates nothing.
    if (state == 0) key = selector;

    const StyleMethod* method = styleTable().find(selector);
    if (!method) return nullptr;
    Ref<LTStyle> style = (*method)(*this, state);
    if (style) styles_.emplace(std::move(key), style);
    return style;
}

const LTStyleSheet::StyleTable& LTStyleSheet::table() {
    // The null parent ends the walk in find().
    static const StyleTable base(nullptr, {});
    return base;
}

} // namespace zd
