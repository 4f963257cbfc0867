// What a thread row shows of its title and preview, as a list screen shows
// it: the lists that share the row (a forum's threads, search results,
// messages, conversations) check it with the same table. The preview's box
// is 40 points high at every reading size and shows the whole lines of the
// preview's font it holds, set in its middle; the title's box one line.
#pragma once

#include "lattice/tables/tests/RowInk.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "screens/forum/ThreadSummaryTableItem.h"

#include <gtest/gtest.h>

#include <string>

namespace zd::test {

struct ReadingSize {
    int preference;
    CGFloat previewFont;
    int previewLines;
};
inline constexpr ReadingSize kReadingSizes[] = {{0, 9, 4}, {1, 11, 3}, {2, 13, 3}, {3, 15, 2}, {4, 17, 2}};

// The cell the table shows for the thread row titled `title`, scrolled into
// sight; null when the table has no such row.
inline Ref<ThreadSummaryTableItemCell> shownThreadCell(UITableView& table, const std::string& title) {
    for (long section = 0; section < table.numberOfSections(); ++section)
        for (long row = 0; row < table.numberOfRowsInSection(section); ++row) {
            const NSIndexPath path = NSIndexPath::indexPathForRow(row, section);
            table.scrollToRowAtIndexPath(path, UITableViewScrollPositionTop, false);
            table.layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<ThreadSummaryTableItemCell>(table.cellForRowAtIndexPath(path));
            if (cell && cell->threadTitleLabel()->text() == title) return cell;
        }
    return nullptr;
}

// The row's height on the device, and its title and preview (a text longer
// than either box holds) showing the lines their boxes hold at the reading
// size, in the table's width.
inline void expectThreadRowLines(ThreadSummaryTableItemCell& cell, const ReadingSize& size, bool tablet,
                                 CGFloat tableWidth) {
    EXPECT_EQ(cell.frame().size.width, tableWidth);
    EXPECT_EQ(cell.frame().size.height, tablet ? 115 : 105);
    const Ref<UILabel>& title = cell.threadTitleLabel();
    EXPECT_TRUE(overflows(*title));
    EXPECT_EQ(lineFaults(*title, 1, cell), "") << "the title";
    const Ref<UILabel>& preview = cell.threadSummaryLabel();
    EXPECT_EQ(preview->font()->pointSize(), size.previewFont);
    EXPECT_EQ(preview->frame().size.height, 40);
    EXPECT_TRUE(overflows(*preview));
    EXPECT_EQ(lineFaults(*preview, size.previewLines, cell), "") << "the preview";
}

// The row's title (one line) and preview (the lines of the reading size)
// each draw every line they show whole, in every script with marks above
// or below its letters, as the list draws the row; the phone's row in
// Thai is kept as a picture, named by `picture`.
inline void expectThreadRowMarks(ThreadSummaryTableItemCell& cell, const ReadingSize& size,
                                 const std::string& picture = "") {
    const Ref<UILabel>& title = cell.threadTitleLabel();
    const Ref<UILabel>& preview = cell.threadSummaryLabel();
    for (const MarkedWords& words : markedWords()) {
        SCOPED_TRACE(words.script);
        EXPECT_EQ(markFaults(*title, 1, cell, words), "") << "the title";
        EXPECT_EQ(markFaults(*preview, size.previewLines, cell, words), "") << "the preview";
    }
    if (picture.empty()) return;
    const std::string titleText = title->text(), previewText = preview->text();
    title->setText(markedWords()[0].marked);
    preview->setText(linesOf(markedWords()[0], size.previewLines));
    EXPECT_TRUE(savePicture(cell, picturePath(picture)));
    title->setText(titleText);
    preview->setText(previewText);
}

} // namespace zd::test
