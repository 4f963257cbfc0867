/*
 * Draws a section header as one label on a clear background. The constructor takes fonts and
 * colours from the style sheet once; layoutSubviews only places the label again.
 */
#include "lattice/tables/LTTableHeaderView.h"

#include "lattice/views/LTSheetValues.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace zd {

LTTableHeaderView::LTTableHeaderView(const std::string& title) : label_(make<UILabel>()) {
    auto& sheet = LTSheet();
    setBackgroundColor(UIColor::clearColor());
    setStyle(sheet.tableHeader());
    label_->setText(title);
    label_->setBackgroundColor(UIColor::clearColor());
    // The sheet may give no header text or shadow colour; the link colour and a clear shadow then
    // stand in.
    Ref<UIColor> text = sheet.tableHeaderTextColor();
    label_->setTextColor(text ? text : sheet.linkTextColor());
    Ref<UIColor> shadow = sheet.tableHeaderShadowColor();
    label_->setShadowColor(shadow ? shadow : UIColor::clearColor());
    label_->setShadowOffset(sheet.tableHeaderShadowOffset());
    label_->setFont(sheet.tableHeaderPlainFont());
    addSubview(label_);
}

void LTTableHeaderView::layoutSubviews() {
    LTView::layoutSubviews();
    const CGSize size = bounds().size;
    const Ref<UIFont>& font = label_->font();
    // Without a font there is no line height to place by, so the label fills the header's height.
    if (!font) return label_->setFrame(CGRectMake(12, 0, size.width, size.height));
    const CGFloat top = UITableView::plainHeaderTitleTop(label_->text(), font, size.width, size.height);
    label_->setFrame(CGRectMake(12, top, size.width, font->lineHeight()));
}

} // namespace zd
