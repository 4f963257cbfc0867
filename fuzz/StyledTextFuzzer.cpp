// Any bytes as a post body, read as the thread screen reads it and laid out
// on a phone's width. A table item keeps a text as the markup of its nodes
// and reads it back from that: the markup read again gives the same nodes.
#include "lattice/style/LTStyleSheet.h"
#include "lattice/text/LTStyledNode.h"
#include "lattice/text/LTStyledText.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIDevice.h"
#include "screens/common/DefaultStyleSheet.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string markupOf(const zd::Ref<zd::LTStyledText>& text) {
    return text && text->rootNode() ? text->rootNode()->outerHTML() : std::string();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zd::UIDevice::setProfile(zd::UIDeviceProfile::phone());
    zd::DefaultStyleSheet::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view markup(reinterpret_cast<const char*>(data), size);
    static const zd::Ref<zd::UIFont> font = zd::UIFont::systemFontOfSize(14);
    zd::Ref<zd::LTStyledText> text = zd::LTStyledText::textFromXHTML(markup);
    if (!text) return 0;
    text->setFont(font);
    text->setWidth(300);
    const zd::CGFloat height = text->height();
    if (!std::isfinite(height) || height < 0) std::abort();

    const std::string kept = markupOf(text);
    if (markupOf(zd::LTStyledText::textFromXHTML(kept)) != kept) std::abort();
    return 0;
}
