/*
 * Counts holders per URL map, so the first one adds the picker pattern and the last removes it.
 * With two forms the count runs 0, 1, 2, and only the later fall from 1 to 0 unmaps the pattern.
 */
#include "screens/search/SearchDetailPath.h"

#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLMap.h"
#include "screens/search/SearchDetailTableTextItem.h"

#include <map>

namespace zd {

namespace {

// Holders per URL map; a map that has gone drops out of the count.
std::map<Weak<LTURLMap>, int, std::owner_less<>>& counts() {
    // Ordering by owner keeps an expired key's place stable, so the sweep below can still erase
    // it.
    static std::map<Weak<LTURLMap>, int, std::owner_less<>> holders;
    std::erase_if(holders, [](const auto& entry) { return entry.first.expired(); });
    return holders;
}

} // namespace

SearchDetailPath::SearchDetailPath() {
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    if (!navigator || !navigator->URLMap()) return;
    const Ref<LTURLMap>& map = navigator->URLMap();
    map_ = map;
    if (counts()[map_]++ == 0)
        map->fromToViewController(SearchDetailTableTextItem::PickerPattern, "SearchDetailViewController");
}

SearchDetailPath::~SearchDetailPath() {
    Ref<LTURLMap> map = map_.lock();
    // Null if the constructor found no map or the map has since gone; either way nothing is left
    // to unmap.
    if (!map) return;
    auto& holders = counts();
    auto found = holders.find(map_);
    if (found == holders.end()) return;
    if (--found->second > 0) return;
    holders.erase(found);
    map->removeURL(SearchDetailTableTextItem::PickerPattern);
}

int SearchDetailPath::holders(const Ref<LTURLMap>& map) {
    auto& all = counts();
    auto found = all.find(Weak<LTURLMap>(map));
    return found == all.end() ? 0 : found->second;
}

} // namespace zd
