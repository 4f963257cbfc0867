/*
 * Chooses the cell class for a row object by testing its dynamic type, items in one ordered chain
 * and everything else in a second. Each test that matches returns the address of that class's
 * shared descriptor, from which a caller can measure the row or make the cell. Nothing is created
 * or remembered for the object itself, so the answer depends on its type alone.
 */
#include "lattice/tables/LTTableCellClass.h"

#include "lattice/tables/LTTableActivityItemCell.h"
#include "lattice/tables/LTTableControlCell.h"
#include "lattice/tables/LTTableImageItemCell.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableMessageItemCell.h"
#include "lattice/tables/LTStyledTextTableCells.h"
#include "lattice/tables/LTTableItemCells.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/views/LTTextEditor.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UITextView.h"

namespace zd {

const LTTableCellClass* LTTableCellClass::forObject(const Ref<Object>& object) {
    Object* row = object.get();
    // The one case with a null result; a caller has to check for it before using the descriptor.
    if (!row) return nullptr;
    // Subclasses before their bases: the first match wins. Items are looked
    // up among items only, so an item never falls through to a view cell.
    if (dynamic_cast<LTTableItem*>(row)) {
        if (dynamic_cast<LTTableMoreButton*>(row)) return &of<LTTableMoreButtonCell>();
        if (dynamic_cast<LTTableSubtextItem*>(row)) return &of<LTTableSubtextItemCell>();
        if (dynamic_cast<LTTableRightCaptionItem*>(row)) return &of<LTTableRightCaptionItemCell>();
        if (dynamic_cast<LTTableCaptionItem*>(row)) return &of<LTTableCaptionItemCell>();
        if (dynamic_cast<LTTableSubtitleItem*>(row)) return &of<LTTableSubtitleItemCell>();
        if (dynamic_cast<LTTableMessageItem*>(row)) return &of<LTTableMessageItemCell>();
        if (dynamic_cast<LTTableImageItem*>(row)) return &of<LTTableImageItemCell>();
        if (dynamic_cast<LTTableStyledTextItem*>(row)) return &of<LTStyledTextTableItemCell>();
        if (dynamic_cast<LTTableActivityItem*>(row)) return &of<LTTableActivityItemCell>();
        if (dynamic_cast<LTTableControlItem*>(row)) return &of<LTTableControlCell>();
        return &of<LTTableTextItemCell>();
    }
    if (dynamic_cast<LTStyledText*>(row)) return &of<LTStyledTextTableCell>();
    if (dynamic_cast<UIControl*>(row) || dynamic_cast<UITextView*>(row) || dynamic_cast<LTTextEditor*>(row))
        return &of<LTTableControlCell>();
    // Has to come after the control test, because controls and text areas are views too. A
    // UISwitch stops at the test above and gets the control cell; with this test first it would be
    // stretched over the whole row.
    if (dynamic_cast<UIView*>(row)) return &of<LTTableFlushViewCell>();
    return &of<LTTableViewCell>();
}

} // namespace zd
