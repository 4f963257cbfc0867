// ThrowSite: where in the program's own code the last exception was thrown.
//
// An exception that leaves a screen says what went wrong ("Value is not a
// dictionary") but not which reader trusted the reply. The test program is
// linked with the throw functions wrapped (-Wl,--wrap=__cxa_throw and the
// standard library's __throw_… helpers, see app/CMakeLists.txt): every
// throw notes its thread's call stack first, and lastThrowSite() turns the
// note into the innermost frame of the project's own sources, leaving out
// the foundation's Value (which only names the misuse) and the tests.
//
//   catch (const std::exception& e) { stack = lastThrowStack(); }
//   ... report(what + " at " + throwSite(stack));
//
// Symbols come from addr2line on the program file, so they cost a moment
// (a second or two): take the stack at the catch, and name its place once
// what is being measured is over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd::test {

struct ThrowStack {
    std::vector<void*> frames;
};

// The stack of this thread's last throw.
ThrowStack lastThrowStack();

// "screens/forum/ForumTableViewControllerList.cpp:123 in zd::ForumTable…",
// or "an unknown place" when no frame of the project's sources was found.
std::string throwSite(const ThrowStack& stack);

// "screens/home/HomeViewController.cpp:544" for a place a sanitizer or
// addr2line names ("/any/checkout/build/../screens/home/….cpp:544:39"),
// when the file is one of the project's own sources; else none.
std::optional<std::string> projectPlace(std::string_view place);

// The readable name of a type's mangled one ("std::logic_error").
std::string demangledName(const char* mangled);

} // namespace zd::test
