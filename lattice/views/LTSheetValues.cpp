#include "lattice/views/LTSheetValues.h"

namespace zd {

LTDefaultStyleSheet& LTSheet() {
    if (auto sheet = cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet())) {
        static thread_local Ref<LTDefaultStyleSheet> current;
        current = std::move(sheet); // keeps it alive while the caller reads
        return *current;
    }
    static const Ref<LTDefaultStyleSheet> stock = make<LTDefaultStyleSheet>();
    return *stock;
}

} // namespace zd
