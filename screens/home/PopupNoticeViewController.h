// PopupNoticeViewController: a modal page of notices closed by one "OK" row,
// which stays below the scrolling notices so that it is always in the window.
//
// Two kinds: the first-run notice (type FirstRun), which tells where the
// settings and the push account are and marks this version as launched so
// the what's-new notice does not follow; and the what's-new notice (type
// WhatsNew), one section per release newer than the last one launched.
// showChangedNotice() is the data manager's road to it: when there is
// something new it presents the notice over the screen. Screens outside
// this folder reach both through the class registry (HomeScreens.cpp).
#pragma once

#include "core/state/Preferences.h"
#include "lattice/tables/LTTableViewController.h"

#include <vector>

namespace zd {

class ButtonTableItem;
class ButtonTableItemCell;

class PopupNoticeViewController : public LTTableViewController {
public:
    enum Type { WhatsNew = 0, FirstRun = 1 };
    static constexpr const char* OKTitle = "     OK     ";

    PopupNoticeViewController();

    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    // The releases to list, in display order (what's-new notice).
    const std::vector<ReleaseNotes>& changed() const { return changed_; }
    void setChanged(std::vector<ReleaseNotes> changed) { changed_ = std::move(changed); }

    // The what's-new notice for the releases newer than the last one
    // launched, which count as shown from then on; null when there are none.
    static Ref<PopupNoticeViewController> changedNotice();

    void viewDidLoad() override;
    void okPressed();
    // While it covers the screen it is first responder, so that Return and
    // Escape reach it: both are its OK, the notice's only answer.
    bool canBecomeFirstResponder() const override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool handleEscape() override;
    bool handleReturn() override;
    // The OK row under the notices.
    const Ref<ButtonTableItemCell>& okBar() const { return okBar_; }
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }

private:
    void placeOKBar();

    int type_ = WhatsNew;
    std::vector<ReleaseNotes> changed_;
    Ref<ButtonTableItem> okItem_;
    Ref<ButtonTableItemCell> okBar_;
};

// Presents the what's-new notice over the screen when releases newer than
// the last launched one exist (the data manager's showChanged).
void showChangedNotice(const Ref<UIViewController>& screen);

} // namespace zd
