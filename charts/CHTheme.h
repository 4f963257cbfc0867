// CHTheme: a look that a graph can take on in one call.
//
// A theme sets the fills, borders, paddings and axis styles of a graph it
// is applied to; the graph itself only hands itself over.
#pragma once

#include "platform/foundation/Object.h"

namespace zd {

class CHGraph;

class CHTheme : public Object {
public:
    virtual void applyThemeToGraph(CHGraph& graph) = 0;
};

} // namespace zd
