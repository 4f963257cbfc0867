#include "platform/net/HTTPHeadReader.h"

#include <algorithm>
#include <cstdlib>

namespace zd {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<HTTPMessage> HTTPHeadReader::takeLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // A carriage return inside a line ends nothing; left in, it would reach
    // whoever writes the field out again as a line break.
    std::string spaced;
    if (line.find('\r') != std::string_view::npos) {
        spaced = std::string(line);
        std::replace(spaced.begin(), spaced.end(), '\r', ' ');
        line = spaced;
    }

    if (line.starts_with("HTTP/")) {
        statusLine_ = std::string(line);
        fields_.clear();
        return std::nullopt;
    }
    if (line.empty()) {
        int code = 0;
        if (size_t space = statusLine_.find(' '); space != std::string::npos)
            code = std::atoi(statusLine_.c_str() + space + 1);
        if (code >= 100 && code < 200 && code != 101) {
            // An interim reply; the real one follows.
            statusLine_.clear();
            fields_.clear();
            return std::nullopt;
        }
        HTTPVersion version =
            std::string_view(statusLine_).starts_with("HTTP/1.0") ? HTTPVersion::V1_0 : HTTPVersion::V1_1;
        HTTPHeaders headers;
        for (auto& [name, value] : fields_) headers.add(std::move(name), std::move(value));
        fields_.clear();
        return HTTPMessage::response(code, statusLine_, version, std::move(headers));
    }
    if ((line.front() == ' ' || line.front() == '\t') && !fields_.empty()) {
        // A folded line continues the value after one space, adding no blank at its ends.
        std::string& value = fields_.back().second;
        if (std::string_view more = trimmed(line); !more.empty()) value.append(value.empty() ? "" : " ").append(more);
        return std::nullopt;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    fields_.emplace_back(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    return std::nullopt;
}

} // namespace zd
