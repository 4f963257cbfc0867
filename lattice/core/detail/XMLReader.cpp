#include "lattice/core/detail/XMLReader.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace zd::detail {

namespace {

// The reader's error type differs between its versions; this fits either.
template <typename ErrorPointer> void ignoreError(void*, ErrorPointer) {}

struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// The reader takes its input in pieces whose length is an int.
constexpr size_t kChunk = 1 << 20;

} // namespace

xmlSAXHandler quietSAXHandler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.serror = ignoreError;
    return handler;
}

void readXML(std::string_view document, xmlSAXHandler& handler, void* userData, int extraOptions) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreatePushParserCtxt(&handler, userData, nullptr, 0, nullptr));
    if (!context) return;
    xmlCtxtUseOptions(context.get(),
                      XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | extraOptions);
    xmlSwitchEncoding(context.get(), XML_CHAR_ENCODING_UTF8);

    std::string_view rest = document;
    while (true) {
        size_t size = std::min(rest.size(), kChunk);
        bool last = size == rest.size();
        xmlParseChunk(context.get(), rest.data(), static_cast<int>(size), last ? 1 : 0);
        if (last || context->disableSAX) break; // done, or the reader gave up: keep what it found
        rest.remove_prefix(size);
    }
}

} // namespace zd::detail
