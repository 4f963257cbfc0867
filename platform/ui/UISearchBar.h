// UISearchBar: a bar with a rounded search field, an optional Cancel
// button and an optional row of scope buttons below it.
//
// The field's editing reaches the delegate as the search bar's own
// messages: begin and end editing, every change of the text, the Search
// key (Return) and the Cancel button. A search display controller makes
// itself the bar's delegate.
#pragma once

#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <string>
#include <vector>

namespace zd {

class UIButton;
class UIColor;
class UISearchBar;
class UISegmentedControl;

// Every message is optional; the should-messages allow by default.
class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar&) {}
    virtual bool searchBarShouldEndEditing(UISearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(UISearchBar&) {}
    virtual void searchBarTextDidChange(UISearchBar&, const std::string& /*text*/) {}
    virtual bool searchBarShouldChangeTextInRangeReplacementText(UISearchBar&, NSRange, const std::string&) { return true; }
    virtual void searchBarSearchButtonClicked(UISearchBar&) {}
    virtual void searchBarCancelButtonClicked(UISearchBar&) {}
    virtual void searchBarSelectedScopeButtonIndexDidChange(UISearchBar&, long /*selectedScope*/) {}
};

class UISearchBar : public UIView {
public:
    UISearchBar();
    explicit UISearchBar(CGRect frame);
    ~UISearchBar() override;

    Weak<UISearchBarDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UISearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::string& text() const;
    // Sets the text without telling the delegate.
    void setText(const std::string& text);
    const std::string& placeholder() const;
    void setPlaceholder(const std::string& placeholder);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    const Ref<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(const Ref<UIColor>& color);
    void setAutocapitalizationType(UITextAutocapitalizationType type);
    void setAutocorrectionType(UITextAutocorrectionType type);
    void setKeyboardType(UIKeyboardType type);

    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows) { setShowsCancelButton(shows, false); }
    void setShowsCancelButton(bool shows, bool animated);

    // Scope buttons show below the field while showsScopeBar is on.
    const std::vector<std::string>& scopeButtonTitles() const { return scopeTitles_; }
    void setScopeButtonTitles(std::vector<std::string> titles);
    long selectedScopeButtonIndex() const { return selectedScope_; }
    void setSelectedScopeButtonIndex(long index);
    bool showsScopeBar() const { return showsScopeBar_; }
    void setShowsScopeBar(bool shows);

    // The field, for those who style it.
    const Ref<UITextField>& searchField() const { return field_; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const;

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

    static constexpr CGFloat kBarHeight = 44;

private:
    struct FieldDelegate;
    void cancelPressed();
    void scopeChanged();

    Weak<UISearchBarDelegate> delegate_;
    Ref<UITextField> field_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    Ref<UIButton> cancel_;
    Ref<UISegmentedControl> scope_;
    std::vector<std::string> scopeTitles_;
    Ref<UIColor> tintColor_;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    long selectedScope_ = 0;
    bool showsCancel_ = false;
    bool showsScopeBar_ = false;
};

} // namespace zd
