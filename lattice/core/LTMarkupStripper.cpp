#include "lattice/core/LTMarkupStripper.h"

#include "lattice/core/LTEntityTables.h"
#include "lattice/core/detail/XMLReadyMarkup.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace zd {

namespace {

void foundCharacters(void* context, const xmlChar* characters, int length) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(characters),
                                               static_cast<size_t>(length));
}

// The reader's error type differs between its versions; this fits either.
template <typename ErrorPointer> void ignoreError(void*, ErrorPointer) {}

// Only character data is asked for: no handler resolves or declares an
// entity or reads a DTD, so nothing outside the text is ever loaded.
xmlSAXHandler makeHandler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.characters = foundCharacters;
    handler.ignorableWhitespace = foundCharacters;
    handler.cdataBlock = foundCharacters;
    handler.serror = ignoreError;
    return handler;
}

struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// The reader takes its input in pieces whose length is an int.
constexpr size_t kChunk = 1 << 20;

} // namespace

std::string LTMarkupStripper::parse(std::string_view text) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    std::string document = detail::xmlReadyMarkup(text, *LTEntityTables::sharedInstance());
    std::string plain;
    plain.reserve(text.size());

    xmlSAXHandler handler = makeHandler();
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreatePushParserCtxt(&handler, &plain, nullptr, 0, nullptr));
    if (!context) return plain;
    xmlCtxtUseOptions(context.get(), XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlSwitchEncoding(context.get(), XML_CHAR_ENCODING_UTF8);

    std::string_view rest = document;
    while (true) {
        size_t size = std::min(rest.size(), kChunk);
        bool last = size == rest.size();
        xmlParseChunk(context.get(), rest.data(), static_cast<int>(size), last ? 1 : 0);
        if (last || context->disableSAX) break; // done, or the reader gave up: keep what it found
        rest.remove_prefix(size);
    }
    return plain;
}

} // namespace zd
