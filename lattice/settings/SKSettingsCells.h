// The settings rows' cells: a switch, a text field, a slider and a title
// with its value. Each lays out its parts in code (the geometry below is
// what the settings screens rely on); the settings screen fills them.
//
//   text field: the field starts 5 points after the wider of the label's
//     text and 97 points, or at the label's x when the label is empty, and
//     runs to the label's margin from the right edge;
//   slider: full width less 22, less 32 more for each end image, shifted
//     16 points away from a lone image;
//   title and value: the title as wide as its text allows (less 40 beside
//     a value), the value from 5 points after it to 10 from the edge.
#pragma once

#include "lattice/settings/SKSettingsControls.h"
#include "platform/ui/UITableViewCell.h"

namespace zd {

class UIImageView;
class UILabel;

class SKPSToggleSwitchSpecifierViewCell : public UITableViewCell {
public:
    explicit SKPSToggleSwitchSpecifierViewCell(const std::string& reuseIdentifier);
    const Ref<UILabel>& label() const { return label_; }
    const Ref<SKSwitch>& toggle() const { return toggle_; }
    void layoutSubviews() override;

private:
    Ref<UILabel> label_;
    Ref<SKSwitch> toggle_;
};

class SKPSTextFieldSpecifierViewCell : public UITableViewCell {
public:
    explicit SKPSTextFieldSpecifierViewCell(const std::string& reuseIdentifier);
    const Ref<UILabel>& label() const { return label_; }
    const Ref<SKTextField>& textField() const { return textField_; }
    void layoutSubviews() override;

private:
    Ref<UILabel> label_;
    Ref<SKTextField> textField_;
};

class SKPSSliderSpecifierViewCell : public UITableViewCell {
public:
    explicit SKPSSliderSpecifierViewCell(const std::string& reuseIdentifier);
    const Ref<SKSlider>& slider() const { return slider_; }
    const Ref<UIImageView>& minImage() const { return minImage_; }
    const Ref<UIImageView>& maxImage() const { return maxImage_; }
    void layoutSubviews() override;
    void prepareForReuse() override;

private:
    Ref<SKSlider> slider_;
    Ref<UIImageView> minImage_;
    Ref<UIImageView> maxImage_;
};

// The platform's value-style cell, with the title's width measured.
class SKPSTitleValueSpecifierViewCell : public UITableViewCell {
public:
    explicit SKPSTitleValueSpecifierViewCell(const std::string& reuseIdentifier);
    void layoutSubviews() override;
};

} // namespace zd
