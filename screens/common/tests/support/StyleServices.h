// The style half of the program's data manager services, for tests whose
// data manager installs the app style sheet at start-up and at each tint
// change, as the program's does.
#pragma once

#include "core/state/DataManager.h"
#include "screens/common/DefaultStyleSheet.h"

namespace zd::test {

class StyleServices : public DataManagerServices {
public:
    void installDefaultStyleSheet() override { DefaultStyleSheet::install(); }
    void installStyleSheet(const Ref<Object>& sheet) override { DefaultStyleSheet::installBranded(sheet); }
};

} // namespace zd::test
