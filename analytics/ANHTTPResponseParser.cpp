/*
 * Runs incoming bytes through a small state machine: status line, headers, then a body that is
 * only counted. line_ gathers bytes until CR LF, and lineEnded hands the line to the parser for
 * the current state. A reply ends in complete or refuse; both settle the state before calling the
 * delegate, because the delegate may call reset from inside the callback.
 */
#include "analytics/ANHTTPResponseParser.h"

#include <algorithm>
#include <cctype>

namespace zd {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

} // namespace

void ANHTTPResponseParser::reset() {
    state_ = State::StatusLine;
    line_.clear();
    contentLength_ = 0;
    bodyRead_ = 0;
    ++generation_;
}

void ANHTTPResponseParser::parseResponse(const char* bytes, size_t length) {
    // A changed generation means a callback called reset(); the rest of this chunk is then dropped
    // instead of being read as a new reply.
    const std::uint64_t generation = generation_;
    for (size_t i = 0; i < length && generation == generation_ && state_ != State::Failed; ++i) {
        if (state_ == State::Body) {
            // Whole runs of body bytes at once: they are only counted.
            std::int64_t take = std::min<std::int64_t>(contentLength_ - bodyRead_, std::int64_t(length - i));
            // Body is entered only with bytes still to come, so take is at least 1. With 10 bytes
            // due and 4 left in the chunk, take is 4 and 6 remain for the next call.
            bodyRead_ += take;
            // The loop's own ++i supplies the last step, hence the minus one.
            i += static_cast<size_t>(take) - 1;
            if (bodyRead_ == contentLength_) complete();
            continue;
        }
        line_ += bytes[i];
        if (line_.size() >= 2 && line_.ends_with("\r\n")) {
            lineEnded();
        } else if (line_.size() > MaxLineLength) {
            refuse(MalformedReplyStatus);
        }
    }
}

bool ANHTTPResponseParser::lineEnded() {
    std::string line = std::move(line_);
    // A moved-from string has no guaranteed content, so it is cleared before the next line is
    // gathered.
    line_.clear();
    line.resize(line.size() - 2);
    if (state_ == State::StatusLine) return parseStatusLine(line);
    if (!line.empty()) return parseHeader(line);
    // The empty line ends the head.
    if (contentLength_ > 0) state_ = State::Body;
    else complete();
    return true;
}

bool ANHTTPResponseParser::parseStatusLine(std::string_view line) {
    size_t firstBlank = line.find(' ');
    if (firstBlank == std::string_view::npos || line.find(' ', firstBlank + 1) == std::string_view::npos) {
        refuse(MalformedReplyStatus);
        return false;
    }
    if (line.substr(0, firstBlank) == "HTTP/1.0") persistentConnection_ = false;
    std::string_view code = line.substr(firstBlank + 1, 3);
    int status = 0;
    // A non-digit makes the number negative, and later digits cannot bring it back: "2x0" goes 2,
    // -1000, -10000. Such a code is reported as MalformedReplyStatus.
    for (char c : code) status = std::isdigit(static_cast<unsigned char>(c)) ? status * 10 + (c - '0') : -1000;
    if (code.size() != 3 || status < 0) status = MalformedReplyStatus;
    if (status != 200) {
        refuse(status);
        return false;
    }
    contentLength_ = 0;
    bodyRead_ = 0;
    state_ = State::Headers;
    return true;
}

bool ANHTTPResponseParser::parseHeader(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    std::string_view name = line.substr(0, std::min(colon, MaxNameLength));
    std::string_view value = skipBlanks(line.substr(colon + 1)).substr(0, MaxValueLength);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (equalsIgnoringCase(name, "Content-Length")) {
        // Only plain digits, and no more than a reply of ours can need: a
        // negative or enormous length would leave the dispatch waiting.
        std::int64_t length = 0;
        bool digits = !value.empty();
        for (char c : value) {
            // The bound is tested before each multiplication, so length stays far below overflow;
            // the test after the loop catches a last digit that exceeds it.
            if (!std::isdigit(static_cast<unsigned char>(c)) || length > MaxContentLength) {
                digits = false;
                break;
            }
            length = length * 10 + (c - '0');
        }
        if (!digits || length > MaxContentLength) {
            refuse(MalformedReplyStatus);
            return false;
        }
        contentLength_ = length;
    } else if (equalsIgnoringCase(name, "Connection") && equalsIgnoringCase(value, "close")) {
        persistentConnection_ = false;
    }
    return true;
}

void ANHTTPResponseParser::complete() {
    // The state is ready for the next reply before the callback, so further replies in the same
    // chunk are parsed in turn.
    state_ = State::StatusLine;
    contentLength_ = 0;
    bodyRead_ = 0;
    delegate_.responseParsed(persistentConnection_);
}

void ANHTTPResponseParser::refuse(int status) {
    // Failed is set first so that a delegate calling reset() from parseError ends up in
    // StatusLine, not back in Failed.
    state_ = State::Failed;
    line_.clear();
    delegate_.parseError(status);
}

} // namespace zd
