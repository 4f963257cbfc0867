/*
 * Gathers the texts on the screen, and judges one text at a time for a number that cannot be
 * meant. The gathering recurses through the view trees and appends to a single vector, a parent's
 * text before its children's and the windows' texts before the alerts'. The judging scans a text
 * from left to right and returns the reason for the first match, so later ones go unreported. The
 * two halves share no state: the caller hands each gathered text to the judge.
 */
#include "app/tests/support/ShownNumbers.h"

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIWindow.h"

#include <cstdint>

namespace zd::test {
namespace {

// The early return drops the whole subtree, so the children of a hidden or nearly transparent view
// are not visited, whatever their own flags say.
void collect(const UIView& view, std::vector<std::string>& texts) {
    if (view.isHidden() || view.alpha() < 0.01) return;
    if (std::string text = view.visibleText(); !text.empty()) texts.push_back(std::move(text));
    if (auto* bar = dynamic_cast<const UITabBar*>(&view))
        for (const Ref<UITabBarItem>& item : bar->items()) {
            if (!item->title().empty()) texts.push_back(item->title());
            if (!item->badgeValue().empty()) texts.push_back(item->badgeValue());
        }
    for (const Ref<UIView>& subview : view.subviews()) collect(*subview, texts);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The word of letters at i, lower-cased, when a word starts there.
std::string_view wordAt(std::string_view text, size_t i, std::string& buffer) {
    // A letter before i means the scan is already inside a word: "finance" gives nothing at its
    // inner "nan".
    if (i > 0 && isLetter(text[i - 1])) return {};
    size_t end = i;
    while (end < text.size() && isLetter(text[end])) ++end;
    buffer.clear();
    for (size_t k = i; k < end; ++k) buffer += lower(text[k]);
    // The result points into the caller's buffer, so it holds only until the next call refills
    // that.
    return buffer;
}

// The most the number written at i (digits, thousands commas, a fraction,
// a K, M or B after it) can stand for; `end` is set past it.
long double mostItStandsFor(std::string_view text, size_t i, size_t& end) {
    // Floating point, so a run of digits too long for an integer type grows past the limit instead
    // of wrapping round below it.
    long double whole = 0;
    end = i;
    // A comma counts only between digits: "1,234" reads as 1234, while "5, 6" stops after the 5.
    while (end < text.size() &&
           (isDigit(text[end]) || (text[end] == ',' && end + 1 < text.size() && isDigit(text[end + 1]) && end > i))) {
        if (isDigit(text[end])) whole = whole * 10 + (text[end] - '0');
        ++end;
    }
    // The fraction is stepped over to look for a suffix, not added in: "1.5M" has whole 1 and
    // gives (1 + 1) * 1000000 - 1 = 1999999, which covers it.
    size_t after = end;
    if (after + 1 < text.size() && text[after] == '.' && isDigit(text[after + 1]))
        for (++after; after < text.size() && isDigit(text[after]);) ++after;
    // A second letter after the suffix makes it part of a word, so "5Kb" stays 5.
    if (after < text.size() && !(after + 1 < text.size() && isLetter(text[after + 1]))) {
        const char suffix = text[after];
        const long double scale = suffix == 'K' || suffix == 'k' ? 1e3L : suffix == 'M' ? 1e6L : suffix == 'B' ? 1e9L : 0;
        if (scale > 0) {
            end = after + 1;
            // "2147483K+" is at least 2147483000 (how a reply count past
            // 9999 is written); "2147483K" anything up to 2147483999.
            if (end < text.size() && text[end] == '+') return whole * scale;
            return (whole + 1) * scale - 1;
        }
    }
    return whole;
}

} // namespace

std::vector<std::string> shownTexts() {
    std::vector<std::string> texts;
    for (const Ref<UIWindow>& window : UIWindow::allWindows())
        if (!window->isHidden()) collect(*window, texts);
    for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) {
        // Pushed even when empty: the judge's loop then has nothing to scan and finds no fault.
        texts.push_back(alert->title());
        texts.push_back(alert->message());
    }
    return texts;
}

std::optional<std::string> impossibleNumberIn(std::string_view text) {
    constexpr long double MostACountHolds = 2147483647;
    std::string word;
    for (size_t i = 0; i < text.size(); ++i) {
        // A minus after a letter or digit is a hyphen or a range, as in "10-20", and does not make
        // the number negative.
        const bool startsAWord = i == 0 || !(isLetter(text[i - 1]) || isDigit(text[i - 1]));
        // The minus sign, also as U+2212.
        if (startsAWord && text[i] == '-' && i + 1 < text.size() && isDigit(text[i + 1]))
            return "a number below zero";
        // U+2212 takes three bytes in UTF-8, hence the digit at i + 3; substr clips near the
        // text's end.
        if (startsAWord && text.substr(i, 3) == "\xE2\x88\x92" && i + 3 < text.size() && isDigit(text[i + 3]))
            return "a number below zero";
        if (isLetter(text[i])) {
            const std::string_view found = wordAt(text, i, word);
            if (found == "nan") return "NaN";
            if (found == "inf" || found == "infinity") return "an infinity";
        }
        // Only the first digit of a run is judged, so a long number is read whole and not again
        // from its second digit.
        if (isDigit(text[i]) && (i == 0 || !isDigit(text[i - 1]))) {
            // A fraction's digits, or digits inside a word ("a3e5", "ZA-1042").
            if (i > 0 && (text[i - 1] == ',' || text[i - 1] == '.' || isLetter(text[i - 1]))) continue;
            size_t end = i;
            if (mostItStandsFor(text, i, end) > MostACountHolds) return "a number past 2147483647";
            if (end + 1 < text.size() && (text[end] == 'e' || text[end] == 'E')) {
                size_t digit = end + 1;
                // The bound on end + 1 covers this read; stepping over a sign may reach the text's
                // end, so the next line checks again.
                if (text[digit] == '+' || text[digit] == '-') ++digit;
                if (digit < text.size() && isDigit(text[digit])) return "a number with an exponent";
            }
        }
    }
    return std::nullopt;
}

} // namespace zd::test
