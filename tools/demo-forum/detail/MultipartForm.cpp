/*
 * Turns the parts httplib parsed into the list the form handlers can use. The boundary is taken
 * from the content type first, because the repair recognises a swallowed part by the delimiter
 * line at the start of its content. Named parts pass straight through. A nameless one has its
 * content split at the blank line, its header lines matched without regard to case, and a new part
 * built from them.
 */
#include "tools/demo-forum/detail/MultipartForm.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace zd::demo {

namespace {

// The length test comes first, so std::equal never reads past the end of a shorter text. The casts
// matter because std::tolower is undefined for negative char values.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The value of `key="..."` (or unquoted) in a header's parameters.
std::optional<std::string> parameter(std::string_view header, std::string_view key) {
    size_t at = 0;
    while ((at = header.find(';', at)) != std::string_view::npos) {
        std::string_view rest = header.substr(++at);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        // The key has to start right after the ';' and be followed by '=', so "name" does not
        // match inside "filename". The prefix test also ensures substr gets a valid position.
        if (!startsWithNoCase(rest, key) || rest.substr(key.size(), 1) != "=") continue;
        rest.remove_prefix(key.size() + 1);
        if (rest.starts_with('"')) {
            size_t close = rest.find('"', 1);
            // A quoted value that is never closed counts as no value.
            if (close == std::string_view::npos) return std::nullopt;
            return std::string(rest.substr(1, close - 1));
        }
        return std::string(rest.substr(0, rest.find(';')));
    }
    return std::nullopt;
}

} // namespace

// The result is a view into contentType, so the caller's text must outlive it.
std::string_view multipartBoundary(std::string_view contentType) {
    size_t at = contentType.find("boundary=");
    if (at == std::string_view::npos) return {};
    std::string_view boundary = contentType.substr(at + 9);
    boundary = boundary.substr(0, boundary.find(';'));
    // Needs two characters, so that a lone quote is not taken for both the opening and the closing
    // one.
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    return boundary;
}

// Keeps the order of the parts. With boundary "B", a nameless part holding
// "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n5" comes back as part "a" with content
// "5".
std::vector<httplib::MultipartFormData> withEmptyOpeningRead(std::vector<httplib::MultipartFormData> parts,
                                                             std::string_view boundary) {
    const std::string opening = "--" + std::string(boundary) + "\r\n";
    std::vector<httplib::MultipartFormData> read;
    for (httplib::MultipartFormData& part : parts) {
        if (!part.name.empty()) {
            read.push_back(std::move(part));
            continue;
        }
        std::string_view content = part.content;
        if (boundary.empty() || !content.starts_with(opening)) continue;
        content.remove_prefix(opening.size());
        size_t headersEnd = content.find("\r\n\r\n");
        if (headersEnd == std::string_view::npos) continue;
        httplib::MultipartFormData swallowed;
        std::string_view headers = content.substr(0, headersEnd);
        while (!headers.empty()) {
            size_t end = headers.find("\r\n");
            std::string_view line = headers.substr(0, end);
            // The last header line has no "\r\n" of its own, since headers stops before the blank
            // line; the empty view then ends the loop.
            headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
            if (startsWithNoCase(line, "Content-Disposition:")) {
                if (auto name = parameter(line, "name")) swallowed.name = *name;
                if (auto fileName = parameter(line, "filename")) swallowed.filename = *fileName;
            } else if (startsWithNoCase(line, "Content-Type:")) {
                // 13 is the length of "Content-Type:".
                std::string_view type = line.substr(13);
                while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
                swallowed.content_type = std::string(type);
            }
        }
        if (swallowed.name.empty()) continue;
        // Skips the four characters of the blank line. The text is copied because content is only
        // a view into the part being left behind.
        swallowed.content = std::string(content.substr(headersEnd + 4));
        read.push_back(std::move(swallowed));
    }
    return read;
}

} // namespace zd::demo
