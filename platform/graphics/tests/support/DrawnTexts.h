// The texts a drawing paints, read from a recording context: one entry a
// paint, in order, as a line (or the lines of one layout painted together)
// is painted. For tests that check what a box shows by its text rather
// than its pixels.
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIGraphics.h"

#include <functional>
#include <string>
#include <vector>

namespace zd::test {

inline std::vector<std::string> drawnTexts(const std::function<void()>& draw, CGSize size = CGSizeMake(320, 100)) {
    auto context = CGContext::createRecording(size);
    UIGraphicsPushContext(context);
    draw();
    UIGraphicsPopContext();
    std::vector<std::string> texts;
    for (const CGDrawingRecord& call : *context->recordedCalls())
        if (call.op == "showText") texts.push_back(call.text);
    return texts;
}

} // namespace zd::test
