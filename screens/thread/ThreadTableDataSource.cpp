/*
 * Picks the cell class for a thread row by testing the row's dynamic type and leaves rows it does
 * not know to the base class.
 */
#include "screens/thread/ThreadTableDataSource.h"

#include "ads/AKBannerView.h"
#include "ads/AdTableItemCell.h"
#include "lattice/tables/LTTableCellClass.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ViewRowCells.h"
#include "screens/common/ZDTableLongTextItem.h"
#include "screens/thread/OmbrelThreadTitleDiggItem.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableButton.h"
#include "screens/thread/PostTableItemCell.h"
#include "screens/thread/PostTableTopicItem.h"

namespace zd {

const LTTableCellClass& ThreadTableDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                           const Ref<Object>& object) {
    // A dynamic_cast also matches subclasses and the first hit wins, so a new row type derived
    // from a listed one has to be tested before it.
    Object* row = object.get();
    if (dynamic_cast<PostTableItem*>(row)) return LTTableCellClass::of<PostTableItemCell>();
    if (dynamic_cast<PostTableTopicItem*>(row)) return LTTableCellClass::of<PostTableTopicCell>();
    if (dynamic_cast<PostTableButton*>(row)) return LTTableCellClass::of<PostTableButtonCell>();
    if (dynamic_cast<ButtonTableItem*>(row)) return LTTableCellClass::of<ButtonTableItemCell>();
    // A banner row would take the ad cell; every view row here is a house ad.
    if (dynamic_cast<AKBannerView*>(row)) return LTTableCellClass::of<AdTableItemCell>();
    // This matches every kind of view, so a test for a more specific view placed below it would
    // not be reached.
    if (dynamic_cast<UIView*>(row)) return LTTableCellClass::of<ViewRowCell>();
    if (dynamic_cast<ZDTableLongTextItem*>(row)) return LTTableCellClass::of<ZDTableLongTextItemCell>();
    if (dynamic_cast<OmbrelThreadTitleDiggItem*>(row)) return LTTableCellClass::of<OmbrelThreadTitleDiggItemCell>();
    // A null row ends up here too, since each cast of a null pointer gives null.
    return LTSectionedDataSource::tableViewCellClassForObject(tableView, object);
}

} // namespace zd
