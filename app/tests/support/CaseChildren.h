// CaseChildren: a test's table of cases run in child processes, so that a
// case that crashes, aborts or freezes is named and the cases after it
// still run.
//
// The test calls runCasesInChildren(): it starts the test program again
// with only the same test selected and ZD_CASE_CHILD_FROM naming the first
// case, and reads on a pipe what the child tells of each case. A child that
// ends before its last case (a signal, std::terminate, a sanitizer's
// report, a freeze it gave up on) leaves its case named with the first
// line of what it wrote about its end; the next child starts after it.
// In the child the same test finds isCaseChild() true, runs its cases from
// firstCaseOfChild() on, and tells each through CaseReport:
//
//   if (isCaseChild()) {
//       for (size_t i = firstCaseOfChild(); i < cases.size(); ++i) {
//           CaseReport::begin(i, cases[i].name);
//           ... CaseReport::finding("stood still 2.1 s") ...
//           CaseReport::end();
//       }
//       CaseReport::done();
//       return;
//   }
//   for (const CaseOutcome& outcome : runCasesInChildren()) ...
//
// A child that tells nothing for silentLimit seconds is stopped and its
// case named as hung; a child's own watchdog should say more before that.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zd::test {

struct CaseOutcome {
    std::string name;
    std::vector<std::string> findings = {};
    // What the case measured, for a person tuning the table.
    std::vector<std::string> measures = {};
    // From its beginning to its end or its child's.
    double seconds = 0;
};

// Every case of the current test, in order, with what went wrong in each.
std::vector<CaseOutcome> runCasesInChildren(double silentLimit = 300);

bool isCaseChild();
size_t firstCaseOfChild();

// The child's side; each call writes one line to the parent at once, so
// that what was told survives the child's end.
namespace CaseReport {
void begin(size_t index, const std::string& name);
void finding(const std::string& text);
void measure(const std::string& text);
void end();
void done();
// Tells the finding, ends the case and the child at once: for a watchdog
// that sees the case will not end by itself (a loop that stands still).
[[noreturn]] void giveUp(const std::string& finding);
} // namespace CaseReport

} // namespace zd::test
