#include "lattice/core/LTMarkupStripper.h"

#include "lattice/core/LTEntityTables.h"
#include "lattice/core/detail/XMLReader.h"
#include "lattice/core/detail/XMLReadyMarkup.h"

namespace zd {

namespace {

void foundCharacters(void* context, const xmlChar* characters, int length) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(characters),
                                               static_cast<size_t>(length));
}

} // namespace

std::string LTMarkupStripper::parse(std::string_view text) {
    std::string document = detail::xmlReadyMarkup(text, *LTEntityTables::sharedInstance());
    std::string plain;
    plain.reserve(text.size());

    // Only character data is asked for: no handler resolves or declares an
    // entity or reads a DTD, so nothing outside the text is ever loaded.
    xmlSAXHandler handler = detail::quietSAXHandler();
    handler.characters = foundCharacters;
    handler.ignorableWhitespace = foundCharacters;
    handler.cdataBlock = foundCharacters;
    detail::readXML(document, handler, &plain);
    return plain;
}

} // namespace zd
