// UIPickerView: spinning wheels of rows, one wheel per component.
//
// The data source gives the components and their row counts, the delegate
// each row's title (and optionally widths and row heights) and hears which
// row the user settled on. A wheel is dragged and snaps to the nearest row
// when let go; a tap on a row in sight turns the wheel to it, and each notch
// of the mouse wheel over it turns it a row. Selecting in code
// (selectRowInComponent) tells nobody. The rows in sight are labels inside
// their wheel, so the test driver can tap them by title.
#pragma once

#include "platform/ui/UIView.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class UIPickerView;

class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual long numberOfComponentsInPickerView(UIPickerView&) = 0;
    virtual long pickerViewNumberOfRowsInComponent(UIPickerView&, long component) = 0;
};

// Every message is optional; nullopt sizes take the picker's own: a wheel
// without a width shares the room the others leave. Wheels that all have
// their widths stand centred in a picker wider than they need.
class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;
    virtual std::string pickerViewTitleForRowForComponent(UIPickerView&, long /*row*/, long /*component*/) { return {}; }
    virtual void pickerViewDidSelectRowInComponent(UIPickerView&, long /*row*/, long /*component*/) {}
    virtual std::optional<CGFloat> pickerViewWidthForComponent(UIPickerView&, long) { return std::nullopt; }
    virtual std::optional<CGFloat> pickerViewRowHeightForComponent(UIPickerView&, long) { return std::nullopt; }
};

class UIPickerView : public UIView {
public:
    UIPickerView();
    // The height is the picker's own (216 points), or another one its
    // holder gives it between kLowestHeight and the tallest keys of the
    // device (an input view takes the keys' height in each orientation:
    // lower on a phone in landscape, taller on a tablet).
    explicit UIPickerView(CGRect frame);
    ~UIPickerView() override;

    Weak<UIPickerViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(Weak<UIPickerViewDataSource> dataSource);
    Weak<UIPickerViewDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UIPickerViewDelegate> delegate);
    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool shows);

    long numberOfComponents() const { return long(wheels_.size()); }
    long numberOfRowsInComponent(long component) const;
    CGSize rowSizeForComponent(long component) const;
    void reloadAllComponents();
    void reloadComponent(long component);

    // -1 when the component has no rows.
    long selectedRowInComponent(long component) const;
    void selectRowInComponent(long row, long component, bool animated);

    void setFrame(CGRect frame) override;
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    void drawOverlay(CGRect rect) override;
    bool drawsOverlay() const override { return showsSelectionIndicator_; }

    static constexpr CGFloat kHeight = 216;
    static constexpr CGFloat kLowestHeight = 160;
    // The height a picker takes when given this one: its own, or one
    // between the lowest keys and the tallest this device shows.
    static CGFloat heightFor(CGFloat given);
    // The width that many wheels share in a picker of that width: the width
    // less the frame around the wheels and the gaps between them.
    static CGFloat wheelRoom(CGFloat width, long wheels);

private:
    class Wheel;
    friend class Wheel;
    void wheelSettled(Wheel& wheel, long row);

    Weak<UIPickerViewDataSource> dataSource_;
    Weak<UIPickerViewDelegate> delegate_;
    std::vector<Ref<Wheel>> wheels_;
    bool showsSelectionIndicator_ = false;
};

} // namespace zd
