/*
 * Shows the picture files of a folder as table rows and hands the tapped name to the picker. The
 * names are read each time the view is about to appear, and the table's callbacks answer from that
 * one list, so rows and names agree until the next reading. An empty list still gets one row,
 * which says so and cannot be picked.
 */
#include "platform/ui/detail/ImagePickerList.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableViewCell.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace zd::detail {

namespace {

// Goes by the text after the last dot, in any case: "trip.old.PNG" gives "png" and passes, while
// "png" without a dot and the hidden ".png" do not.
bool isPictureName(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || name[0] == '.') return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const kinds[] = {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp"};
    return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* kind) { return extension == kind; });
}

} // namespace

ImagePickerList::ImagePickerList(UIImagePickerController& picker) : picker_(&picker) {
    setTitle("Photos");
}

std::vector<std::string> ImagePickerList::listPictures(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error-code overloads keep the walk from throwing on file system errors: a folder that
    // cannot be opened gives an empty list. An entry whose type cannot be read is skipped, and the
    // next successful increment clears its error.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        std::string name = it->path().filename().string();
        if (isPictureName(name)) names.push_back(std::move(name));
    }
    // A directory is walked in no set order. The sort compares bytes, so "B.png" comes before
    // "a.png".
    std::sort(names.begin(), names.end());
    return names;
}

void ImagePickerList::loadView() {
    table_ = make<UITableView>(CGRectMake(0, 0, 320, 416), UITableViewStylePlain);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Needs a shared pointer to own this object already, so it cannot run from the constructor.
    // The table gets weak references because the list owns the table, and strong ones both ways
    // would keep both alive.
    auto self = std::static_pointer_cast<ImagePickerList>(shared_from_this());
    table_->setDataSource(Weak<UITableViewDataSource>(std::static_pointer_cast<UITableViewDataSource>(self)));
    table_->setDelegate(Weak<UITableViewDelegate>(std::static_pointer_cast<UITableViewDelegate>(self)));
    setView(table_);
    // The button's action holds the plain pointer, so the picker must outlive the button.
    UIImagePickerController* picker = picker_;
    navigationItem()->setRightBarButtonItem(
        make<UIBarButtonItem>(UIBarButtonSystemItemCancel, UIAction([picker](Object*) { picker->cancel(); })));
}

void ImagePickerList::viewWillAppear(bool animated) {
    names_ = listPictures(UIImagePickerController::picturesDirectory());
    // The names change first, since the reload asks for rows from them.
    if (table_) table_->reloadData();
    UIViewController::viewWillAppear(animated);
}

long ImagePickerList::tableViewNumberOfRowsInSection(UITableView&, long) { return long(std::max<size_t>(names_.size(), 1)); }

Ref<UITableViewCell> ImagePickerList::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier("picture");
    if (!cell) cell = make<UITableViewCell>(UITableViewCellStyleDefault, "picture");
    // A reused cell may have shown either kind of row, so both branches set the text and the
    // selection style.
    if (names_.empty()) {
        cell->textLabel()->setText("No Pictures");
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    } else {
        cell->textLabel()->setText(names_[size_t(indexPath.row)]);
        cell->setSelectionStyle(UITableViewCellSelectionStyleBlue);
    }
    return cell;
}

void ImagePickerList::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    // The "No Pictures" row has an index but no name behind it.
    if (names_.empty() || size_t(indexPath.row) >= names_.size()) return;
    picker_->pickFile(names_[size_t(indexPath.row)]);
}

} // namespace zd::detail
