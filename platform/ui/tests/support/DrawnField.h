// What a one-line field draws, read from a recording of its drawing rather
// than from its code: its line's logical box and text (of each piece it
// draws it in, where it draws a long line's window), and its caret, in the
// field's own coordinates.
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UITextField.h"

#include <string>
#include <vector>

namespace zd::test {

struct DrawnField {
    struct Piece {
        CGRect box;
        std::string text;
    };
    std::vector<Piece> pieces; // as they were drawn
    // All of them: the boxes' union, and the texts one after the other.
    CGRect line = CGRectNull;
    std::string text;
    CGRect caret = CGRectNull;
    // Where the caret stands: its bar is drawn a point to the right.
    double caretX() const { return caret.origin.x - 1; }
};

inline DrawnField drawnField(UITextField& field) {
    static const CGColor caretColor = CGColor::rgb(0.26, 0.42, 0.95);
    auto context = CGContext::createRecording(field.bounds().size);
    UIGraphicsPushContext(context);
    field.drawRect(field.bounds());
    UIGraphicsPopContext();
    DrawnField found;
    for (const CGDrawingRecord& call : *context->recordedCalls()) {
        if (call.op == "showText") {
            found.pieces.push_back({call.deviceBounds, call.text});
            found.line = CGRectUnion(found.line, call.deviceBounds);
            found.text += call.text;
        }
        if (call.op == "fillPath" && call.color == caretColor) found.caret = call.deviceBounds;
    }
    return found;
}

} // namespace zd::test
