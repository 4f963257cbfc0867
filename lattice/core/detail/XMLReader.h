// libxml2's SAX reader run over a document that xmlReadyMarkup made: the
// one way the UI foundation reads markup.
//
// The handler starts with every error and warning silenced; callers add the
// callbacks they need. The reader loads no DTD and nothing from the
// network, and stops quietly where it gives up, keeping what it delivered.
#pragma once

#include <libxml/parser.h>

#include <string_view>

namespace zd::detail {

xmlSAXHandler quietSAXHandler();

// Reads the document, handing userData to every callback. extraOptions are
// added to the reader's options (XML_PARSE_…).
void readXML(std::string_view document, xmlSAXHandler& handler, void* userData, int extraOptions = 0);

} // namespace zd::detail
