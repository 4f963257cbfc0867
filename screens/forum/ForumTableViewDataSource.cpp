/*
 * Picks the cell class for each row object of a forum list and supplies the localized texts for an
 * empty list. The choice runs down a chain of runtime type tests in which the first match wins,
 * and an object that matches none of them goes to the sectioned base class. A thread row gets a
 * second look, because its guide and offers flags swap the usual thread cell for the guide cell.
 */
#include "screens/forum/ForumTableViewDataSource.h"

#include "ads/AKBannerView.h"
#include "ads/AdTableItemCell.h"
#include "lattice/tables/LTTableCellClass.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/UIView.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ForumTableItem.h"
#include "screens/common/ViewRowCells.h"
#include "screens/common/ZDTableLongTextItem.h"
#include "screens/forum/ImageItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/forum/WendfarGuideCell.h"

namespace zd {

const LTTableCellClass& ForumTableViewDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                             const Ref<Object>& object) {
    if (auto* thread = dynamic_cast<const ThreadSummaryTableItem*>(object.get()))
        return thread->isWDGuide() || thread->isWDOffers() ? LTTableCellClass::of<WendfarGuideCell>()
                                                           : LTTableCellClass::of<ThreadSummaryTableItemCell>();
    if (dynamic_cast<const ButtonTableItem*>(object.get())) return LTTableCellClass::of<ButtonTableItemCell>();
    if (dynamic_cast<const ForumTableItem*>(object.get())) return LTTableCellClass::of<ForumTableItemCell>();
    // Tested ahead of the UIView case, which would otherwise claim a banner that is itself a view.
    if (dynamic_cast<const AKBannerView*>(object.get())) return LTTableCellClass::of<AdTableItemCell>();
    if (dynamic_cast<const UIView*>(object.get())) return LTTableCellClass::of<ViewRowCell>();
    if (dynamic_cast<const ZDTableLongTextItem*>(object.get())) return LTTableCellClass::of<ZDTableLongTextItemCell>();
    if (dynamic_cast<const ImageItem*>(object.get())) return LTTableCellClass::of<ImageItemCell>();
    // A null object also ends up here, since a cast of a null pointer yields null.
    return LTSectionedDataSource::tableViewCellClassForObject(tableView, object);
}

std::string ForumTableViewDataSource::titleForEmpty() { return localizedString("No Visible Threads"); }

std::string ForumTableViewDataSource::subtitleForEmpty() {
    return localizedString("There are no threads that you have permission to view in this forum.");
}

} // namespace zd
