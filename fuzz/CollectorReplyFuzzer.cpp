// Any bytes as what the collector sends back on one connection (the first
// byte picks how the bytes arrive). Replies read the same whatever pieces
// they come in, and nothing is reported after a refusal.
#include "analytics/ANHTTPResponseParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Recorder : zd::ANHTTPResponseParser::Delegate {
    std::vector<std::string> events;
    void responseParsed(bool persistent) override { events.push_back(persistent ? "ok" : "ok close"); }
    void parseError(int status) override { events.push_back("error " + std::to_string(status)); }
};

std::vector<std::string> parse(const char* bytes, size_t size, size_t piece) {
    Recorder recorder;
    zd::ANHTTPResponseParser parser(recorder);
    for (size_t at = 0; at < size; at += piece) parser.parseResponse(bytes + at, std::min(piece, size - at));
    return recorder.events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] % 16 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::vector<std::string> whole = parse(bytes, size - 1, size);
    if (parse(bytes, size - 1, piece) != whole) std::abort();
    for (size_t i = 0; i + 1 < whole.size(); ++i)
        if (whole[i].starts_with("error")) std::abort();
    return 0;
}
