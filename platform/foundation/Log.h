// Logging, assertions and printf-style formatting.
//
// zlog writes one line to stderr with the wall-clock time. It is for
// developers; never pass it a password, token or cookie value. ZD_ASSERT
// logs its condition with the file and line, then aborts: it marks
// programming errors, not failures of operation.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace zd {

void zlog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(std::string_view text);
// A line for the person at the terminal where no window can say it (the
// program stops before it opens one): the program's name and the text in
// their words, with no time stamp or developer's tag.
void tellAtTerminal(std::string_view text);

// printf into a std::string ("Connection error: %s").
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatv(const char* format, va_list args);

[[noreturn]] void assertionFailed(const char* condition, std::string_view message, const char* file, int line);

} // namespace zd

#define ZD_ASSERT(condition, message)                                                       \
    do {                                                                                    \
        if (!(condition)) ::zd::assertionFailed(#condition, (message), __FILE__, __LINE__); \
    } while (0)
