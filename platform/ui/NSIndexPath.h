// NSIndexPath: a row in a section of a table, as tables and their data
// sources name rows. A plain value, ordered by section then row.
#pragma once

#include <compare>

namespace zd {

struct NSIndexPath {
    long section = 0;
    long row = 0;

    static NSIndexPath indexPathForRow(long row, long section) { return {section, row}; }
    long length() const { return 2; }
    friend bool operator==(const NSIndexPath&, const NSIndexPath&) = default;
    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};

} // namespace zd
