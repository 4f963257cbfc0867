/*
 * Builds the mail form: three captioned rows over a message area, with bar buttons that call back
 * into the composer. The constructor makes frameless stand-by fields so that text can be set and
 * read before there is a view. Loading the view replaces them with laid-out ones and carries their
 * text across. A field fetched before loading is therefore no longer the one on screen afterwards.
 */
#include "platform/ui/detail/MailComposeSheet.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"

namespace zd::detail {

namespace {

constexpr CGFloat kWidth = 320;
constexpr CGFloat kRowHeight = 40;
constexpr CGFloat kLabelWidth = 64;

// Adds a caption, a field and a one-point rule to view, and returns the field. For top = 40 the
// label starts at x 8 and is 56 wide, the field starts at (64, 48) and is 248 by 24, and the rule
// lies at y 79, the row's last point.
Ref<UITextField> addRow(UIView& view, const std::string& caption, CGFloat top) {
    auto label = make<UILabel>(CGRectMake(8, top, kLabelWidth - 8, kRowHeight));
    label->setText(caption);
    label->setTextColor(UIColor::grayColor());
    label->setFont(UIFont::systemFontOfSize(15));
    view.addSubview(label);
    auto field = make<UITextField>(CGRectMake(kLabelWidth, top + 8, kWidth - kLabelWidth - 8, kRowHeight - 16));
    field->setFont(UIFont::systemFontOfSize(15));
    field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    field->setAccessibilityLabel(caption);
    view.addSubview(field);
    auto rule = make<UIView>(CGRectMake(0, top + kRowHeight - 1, kWidth, 1));
    rule->setBackgroundColor(UIColor::lightGrayColor());
    rule->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view.addSubview(rule);
    return field;
}

} // namespace

MailComposeSheet::MailComposeSheet(MFMailComposeViewController& composer) : composer_(&composer) {
    setTitle("New Message");
    to_ = make<UITextField>(CGRectZero);
    cc_ = make<UITextField>(CGRectZero);
    subject_ = make<UITextField>(CGRectZero);
    body_ = make<UITextView>(CGRectZero);
}

void MailComposeSheet::loadView() {
    auto view = make<UIView>(CGRectMake(0, 0, kWidth, 416));
    view->setBackgroundColor(UIColor::whiteColor());
    // The fields may have been filled before the view existed.
    auto keep = [](const Ref<UITextField>& made, const Ref<UITextField>& old) { made->setText(old->text()); return made; };
    // The old field is read inside keep() before the member is assigned, so its text is still
    // there to copy.
    to_ = keep(addRow(*view, "To:", 0), to_);
    cc_ = keep(addRow(*view, "Cc:", kRowHeight), cc_);
    subject_ = keep(addRow(*view, "Subject:", kRowHeight * 2), subject_);
    // The message area starts at 3 * 40 + 4 = 124 and is 416 - 120 - 8 = 288 high, which leaves 4
    // points below it.
    auto body = make<UITextView>(CGRectMake(4, kRowHeight * 3 + 4, kWidth - 8, 416 - kRowHeight * 3 - 8));
    body->setText(body_->text());
    body->setFont(UIFont::systemFontOfSize(15));
    body->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    body_ = body;
    view->addSubview(body_);
    setView(view);

    // The actions capture the composer's plain pointer instead of this; the composer must outlive
    // the buttons.
    MFMailComposeViewController* composer = composer_;
    navigationItem()->setLeftBarButtonItem(
        make<UIBarButtonItem>(UIBarButtonSystemItemCancel, UIAction([composer](Object*) { composer->cancel(); })));
    navigationItem()->setRightBarButtonItem(
        make<UIBarButtonItem>("Send", UIBarButtonItemStyleDone, UIAction([composer](Object*) { composer->send(); })));
}

} // namespace zd::detail
