#include "app/ZendrelDataServices.h"

#include "screens/common/DefaultStyleSheet.h"

namespace zd {

void ZendrelDataServices::installDefaultStyleSheet() { DefaultStyleSheet::install(); }

void ZendrelDataServices::installStyleSheet(const Ref<Object>& styleSheet) {
    DefaultStyleSheet::installBranded(styleSheet);
}

} // namespace zd
