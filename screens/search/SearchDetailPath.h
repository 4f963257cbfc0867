// SearchDetailPath: keeps "zd://search/detail?" mapped to the option picker
// in the navigator's URL map while any form that opens pickers lives.
//
// The search form and the moderation screen share the one pattern. Each
// holds one of these from its loadView to its end; the pattern is added
// with the first holder and removed with the last, so closing one form
// never leaves another form's picker rows without their picker.
#pragma once

#include "platform/foundation/Object.h"

namespace zd {

class LTURLMap;

class SearchDetailPath {
public:
    // Maps the pattern in the global navigator's URL map (if it is the first holder there).
    SearchDetailPath();
    ~SearchDetailPath();
    SearchDetailPath(const SearchDetailPath&) = delete;
    SearchDetailPath& operator=(const SearchDetailPath&) = delete;

    // How many forms hold the pattern in that map.
    static int holders(const Ref<LTURLMap>& map);

private:
    Weak<LTURLMap> map_;
};

} // namespace zd
