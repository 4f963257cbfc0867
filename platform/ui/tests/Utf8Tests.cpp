// Counting characters in UTF-8 eight bytes at a time, as the text view
// counts a long draft, agrees with reading it a byte at a time, wherever a
// count starts or ends: inside a word of eight bytes or across one, before
// or after characters of every length.
#include "platform/ui/detail/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zd;

TEST(Utf8Test, CountingAndSteppingAgreeWithReadingByteByByte) {
    // Characters of one to four bytes, in runs longer and shorter than a word.
    const std::string text = "abcdefghij\u00E9\u00E9\u00E9x\u05E9\u05DC\u05D5\u05DD 12\u4E2D\u6587\u4E2D\u6587\u4E2D"
                             "\U0001F600q\U0001F44D\U0001F3FDzz\u0645\u0631\u062D\u0628\u0627 end of it all";
    std::vector<size_t> starts; // of every character, and the end
    for (size_t i = 0; i < text.size(); ++i)
        if (!detail::isUtf8Continuation(static_cast<unsigned char>(text[i]))) starts.push_back(i);
    starts.push_back(text.size());
    const size_t characters = starts.size() - 1;
    ASSERT_EQ(detail::countCharacters(text), characters);
    for (size_t from = 0; from <= characters; ++from) {
        for (size_t to = from; to <= characters; ++to)
            ASSERT_EQ(detail::countCharacters(std::string_view(text).substr(starts[from], starts[to] - starts[from])), to - from)
                << from << " to " << to;
        for (size_t steps = 0; steps <= characters + 2; ++steps) {
            const size_t ahead = std::min(from + steps, characters), behind = steps > from ? 0 : from - steps;
            ASSERT_EQ(detail::advanceCharacters(text, starts[from], steps), starts[ahead]) << steps << " after " << from;
            ASSERT_EQ(detail::retreatCharacters(text, starts[from], steps), starts[behind]) << steps << " before " << from;
        }
        ASSERT_EQ(detail::byteOffset(text, from), starts[from]);
    }
}
