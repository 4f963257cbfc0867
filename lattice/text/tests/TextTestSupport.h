// What the styled-text tests share: a one-line picture of a node tree, and
// a fixture that installs the application-like style sheet and a phone
// profile, so sizes and styles are the same on every machine.
#pragma once

#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/style/LTTextStyle.h"
#include "lattice/style/tests/MarkupStyleSheet.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledLayout.h"
#include "lattice/text/LTStyledLinkNode.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/text/LTStyledTextParser.h"
#include "platform/ui/UIDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace zd::test {

// Nodes of a chain separated by spaces: 'text', LB, b[...], i[...],
// span.class[...], div.class[...], a(url)[...], button(url)[...],
// img(url) with [...] when it has children (the class every post picture
// has is left out); "+style" marks an element with a style of its own.
inline std::string dump(const LTStyledNode* node) {
    std::string out;
    for (; node; node = node->nextSibling().get()) {
        if (!out.empty()) out += " ";
        if (auto* text = dynamic_cast<const LTStyledTextNode*>(node)) {
            out += "'" + text->text() + "'";
            continue;
        }
        auto* element = dynamic_cast<const LTStyledElement*>(node);
        if (!element) {
            out += "?";
            continue;
        }
        if (dynamic_cast<const LTStyledLineBreakNode*>(node)) {
            out += "LB";
            continue;
        }
        if (auto* image = dynamic_cast<const LTStyledImageNode*>(node))
            out += "img(" + image->URL() + ")";
        else if (auto* link = dynamic_cast<const LTStyledLinkNode*>(node))
            out += "a(" + link->URL() + ")";
        else if (auto* button = dynamic_cast<const LTStyledButtonNode*>(node))
            out += "button(" + button->URL() + ")";
        else if (dynamic_cast<const LTStyledBoldNode*>(node))
            out += "b";
        else if (dynamic_cast<const LTStyledItalicNode*>(node))
            out += "i";
        else if (dynamic_cast<const LTStyledBlock*>(node))
            out += "div";
        else
            out += "span";
        if (element->className() && !element->className()->empty() && *element->className() != "inlineImage")
            out += "." + *element->className();
        if (element->styleNode()) out += "+style";
        if (element->firstChild() || !dynamic_cast<const LTStyledImageNode*>(node))
            out += "[" + dump(element->firstChild().get()) + "]";
    }
    return out;
}

inline std::string dump(const Ref<LTStyledText>& text) { return text ? dump(text->rootNode().get()) : "(none)"; }

// The application-like sheet with two floating image classes.
class FloatSheet : public MarkupStyleSheet {
public:
    static const StyleTable& table() {
        static const StyleTable floats(&MarkupStyleSheet::table(), {
            {"floatLeft", method(&FloatSheet::floatLeft)},
            {"floatRight", method(&FloatSheet::floatRight)},
        });
        return floats;
    }
    const StyleTable& styleTable() const override { return table(); }
    Ref<LTStyle> floatLeft() { return LTBoxStyle::styleWithFloats(LTPositionFloatLeft, nullptr); }
    Ref<LTStyle> floatRight() { return LTBoxStyle::styleWithFloats(LTPositionFloatRight, nullptr); }
};

class StyledTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        UIDevice::setProfile(UIDeviceProfile::phone());
        LTStyleSheet::setGlobalStyleSheet(make<MarkupStyleSheet>());
    }
    void TearDown() override {
        LTStyleSheet::setGlobalStyleSheet(nullptr);
        LTStyledTextParser::setAffiliateServiceURL("");
    }
};

} // namespace zd::test
