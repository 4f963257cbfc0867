// Any bytes as the head of a reply, handed over line by line as the transfer
// does. A head that completes has fields with names and values free of line
// breaks and of surrounding blanks, no more fields than lines, and reads the
// same whether its lines end in CR LF or in LF alone.
#include "platform/net/HTTPHeadReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool blankAtEdge(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t');
}

std::vector<zd::HTTPMessage> read(const std::vector<std::string_view>& lines, std::string_view ending) {
    zd::HTTPHeadReader reader;
    std::vector<zd::HTTPMessage> heads;
    for (std::string_view line : lines)
        if (std::optional<zd::HTTPMessage> head = reader.takeLine(std::string(line) + std::string(ending)))
            heads.push_back(std::move(*head));
    return heads;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The line break goes back on in each reading.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    std::vector<zd::HTTPMessage> heads = read(lines, "\r\n");
    if (heads.size() > lines.size()) std::abort();
    for (const zd::HTTPMessage& head : heads) {
        if (head.headers().fields().size() > lines.size()) std::abort();
        for (const auto& [name, value] : head.headers().fields()) {
            if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
                std::abort();
            if (blankAtEdge(name) || blankAtEdge(value)) std::abort();
        }
        if (head.statusCode() >= 100 && head.statusCode() < 200 && head.statusCode() != 101) std::abort();
    }
    std::vector<zd::HTTPMessage> again = read(lines, "\n");
    if (again.size() != heads.size()) std::abort();
    for (size_t i = 0; i < heads.size(); ++i)
        if (again[i].statusCode() != heads[i].statusCode() || again[i].statusLine() != heads[i].statusLine() ||
            again[i].headers().fields() != heads[i].headers().fields())
            std::abort();
    return 0;
}
