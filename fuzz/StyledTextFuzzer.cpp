// Any bytes as a post body, read as the thread screen reads it and laid out
// on a phone's width. A table item keeps a text as the markup of its nodes
// and reads it back from that: read again, it holds the same text and the
// same pictures, at the same addresses.
#include "lattice/style/LTStyleSheet.h"
#include "lattice/text/LTStyledElement.h"
#include "lattice/text/LTStyledImageNode.h"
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
#include <vector>

namespace {

// The text of every text node and the address of every picture, each in order.
struct Contents {
    std::string text;
    std::vector<std::string> images;
    bool operator==(const Contents&) const = default;
};

void collect(const zd::LTStyledNode* node, Contents& out) {
    for (; node; node = node->nextSibling().get()) {
        if (auto* text = dynamic_cast<const zd::LTStyledTextNode*>(node)) out.text += text->text();
        if (auto* image = dynamic_cast<const zd::LTStyledImageNode*>(node)) out.images.push_back(image->URL());
        if (auto* element = dynamic_cast<const zd::LTStyledElement*>(node)) collect(element->firstChild().get(), out);
    }
}

Contents contentsOf(const zd::Ref<zd::LTStyledText>& text) {
    Contents out;
    if (text) collect(text->rootNode().get(), out);
    return out;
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

    // Kept as the markup of its nodes and read back, the text reads the same.
    const std::string kept = text->rootNode() ? text->rootNode()->outerHTML() : std::string();
    if (!(contentsOf(zd::LTStyledText::textFromXHTML(kept)) == contentsOf(text))) std::abort();
    return 0;
}
