// NewsSectionTableViewController: the forum's news,
// "zd://newsSection/(initWithSectionID:)".
//
// Lists the articles of one news section ("get_cms_section"), a page at a
// time with a "Load More Articles" row; a refresh asks again for every page
// loaded so far in one request. "Sections" fetches the sections
// ("get_cms_sections") and offers them on a picker panel, in a popover on a
// tablet and in an action sheet on a phone. An article opens in the thread
// screen.
//
// The id -1 stands for the forum's default section (the data manager's, or
// -1 for the add-on to choose when it knows none); another id shows that
// section.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIPopoverController.h"
#include "screens/common/ZDSectionPickerController.h"

#include <cstdint>
#include <string>

namespace zd {

class NewsSectionTableViewController : public LTTableViewController,
                                       public ZDAddonRequestsDelegate,
                                       public ZDSectionPickerDelegate,
                                       public UIPickerViewDataSource,
                                       public UIPickerViewDelegate,
                                       public UIActionSheetDelegate,
                                       public UIPopoverControllerDelegate {
public:
    enum Mode : int { LoadSection = 1, LoadMore = 2, LoadSections = 3 };
    static constexpr CGSize kPopoverSize = {325, 270};

    explicit NewsSectionTableViewController(const std::string& sectionID);
    ~NewsSectionTableViewController() override;

    // ---- State

    std::int64_t sectionID() const { return sectionID_; }
    const Array& articles() const { return articles_; }
    std::int64_t totalArticles() const { return totalArticles_; }
    std::int64_t currentPage() const { return currentPage_; }
    const Array& sections() const { return sections_; }
    std::int64_t selectedSectionID() const { return selectedSectionID_; }
    const Ref<ZDSectionPickerController>& sectionPickerController() const { return sectionPickerController_; }
    const Ref<UIPopoverController>& popover() const { return popover_; }
    // The phone's sheet that holds the picker panel.
    const Ref<UIActionSheet>& pickerSheet() const { return pickerSheet_; }
    // The action menu.
    const Ref<UIActionSheet>& menu() const { return popup_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }
    bool isLoading() const { return requests_->isLoading(); }

    // ---- Actions

    void initialLoad();
    void reloadPressed();
    void loadMoreArticles();
    void sectionsPressed();
    void multiButtonPressed();
    void exitPressed();
    void updateTableWithData();

    // ZDSectionPickerDelegate
    void sectionDone(bool cancelled) override;
    // The wheel of sections.
    long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long component) override;
    std::string pickerViewTitleForRowForComponent(UIPickerView&, long row, long component) override;
    void pickerViewDidSelectRowInComponent(UIPickerView&, long row, long component) override;
    // UIActionSheetDelegate
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;
    void actionSheetCancel(UIActionSheet& sheet) override;
    // UIPopoverControllerDelegate: only Done or Cancel closes the panel.
    bool popoverControllerShouldDismissPopover(UIPopoverController&) override { return false; }
    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonShowLoading(bool show) override;

    // ---- Screen

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;

private:
    void requestSection(Mode mode, std::int64_t perPage, std::int64_t page);
    void setBarButtonsEnabled(bool enabled);
    void openPicker(long defaultRow);
    static int threadsPerFetch();

    std::int64_t sectionID_ = -1;
    Array articles_;
    std::int64_t totalArticles_ = 0;
    std::int64_t currentPage_ = 1;
    Array sections_;
    std::int64_t selectedSectionID_ = -1;
    Ref<ZDSectionPickerController> sectionPickerController_;
    Ref<UIPopoverController> popover_;
    Ref<UIActionSheet> pickerSheet_, popup_;
    Ref<ZDAddonRequests> requests_;
};

} // namespace zd
