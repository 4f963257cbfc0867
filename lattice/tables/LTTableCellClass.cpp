#include "lattice/tables/LTTableCellClass.h"

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTStyledTextTableCells.h"
#include "lattice/tables/LTTableItemCells.h"
#include "lattice/text/LTStyledText.h"

namespace zd {

const LTTableCellClass* LTTableCellClass::forObject(const Ref<Object>& object) {
    Object* row = object.get();
    if (!row) return nullptr;
    // Subclasses before their bases: the first match wins.
    if (dynamic_cast<LTTableMoreButton*>(row)) return &of<LTTableMoreButtonCell>();
    if (dynamic_cast<LTTableSubtextItem*>(row)) return &of<LTTableSubtextItemCell>();
    if (dynamic_cast<LTTableRightCaptionItem*>(row)) return &of<LTTableRightCaptionItemCell>();
    if (dynamic_cast<LTTableCaptionItem*>(row)) return &of<LTTableCaptionItemCell>();
    if (dynamic_cast<LTTableSubtitleItem*>(row)) return &of<LTTableSubtitleItemCell>();
    if (dynamic_cast<LTTableStyledTextItem*>(row)) return &of<LTStyledTextTableItemCell>();
    if (dynamic_cast<LTTableItem*>(row)) return &of<LTTableTextItemCell>();
    if (dynamic_cast<LTStyledText*>(row)) return &of<LTStyledTextTableCell>();
    return nullptr;
}

} // namespace zd
