// Table items: the model object of one table row, its texts, image
// addresses, target URL and action, and nothing of its drawing.
//
// Data sources hold lists of items; the table framework pairs each item
// class with a cell class (LTTableCellClasses.h) and asks that class for the
// row height. Screens build items with the factories; a factory of a base
// class builds any subclass named as its template argument
// (LTTableTextItem::itemWithText<LTTableButton>("Log In")). The classes that
// add no fields exist so that cells choose fonts, colours and alignment by
// the item's class. An empty string stands for "no text".
//
// Items archive themselves into a Value dictionary: each class writes its
// own keys after its base's, only for values that are set. Images, styles,
// delegates, actions, controls and views are not archived.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace zd {

class LTModel;
class LTStyle;
class LTStyledText;
class UIControl;
class UIImage;
class UIView;

class LTTableItem : public Object {
public:
    const Ref<Object>& userInfo() const { return userInfo_; }
    void setUserInfo(Ref<Object> userInfo) { userInfo_ = std::move(userInfo); }

    // The item's archive: its fields under their keys.
    Value archive() const;
    // A new T read back from an archive.
    template <typename T> static Ref<T> itemWithArchive(const Value& archive) {
        static_assert(std::is_base_of_v<LTTableItem, T>);
        auto item = make<T>();
        if (archive.isDictionary()) item->initWithCoder(archive);
        return item;
    }

    // Each class writes and reads its own keys after its base's.
    virtual void encodeWithCoder(Value& archive) const;
    virtual void initWithCoder(const Value& archive);

protected:
    static void encodeString(Value& archive, std::string_view key, const std::string& value);
    static std::string decodeString(const Value& archive, std::string_view key);

private:
    Ref<Object> userInfo_;
};

// An item that opens a URL, or sends an action to its delegate, when its
// row is selected.
class LTTableLinkedItem : public LTTableItem {
public:
    // The message sent on selection when there is no URL: the delegate
    // (alive) and the item. `selector` builds one from a member function.
    using Selector = std::function<void(Object& delegate, LTTableItem& item)>;
    template <typename Delegate> static Selector selector(void (Delegate::*method)(LTTableItem&)) {
        return [method](Object& delegate, LTTableItem& item) {
            if (auto* target = dynamic_cast<Delegate*>(&delegate)) (target->*method)(item);
        };
    }

    const std::string& URL() const { return URL_; }
    void setURL(std::string URL) { URL_ = std::move(URL); }
    const std::string& accessoryURL() const { return accessoryURL_; }
    void setAccessoryURL(std::string URL) { accessoryURL_ = std::move(URL); }
    // Not held: a delegate that has gone is never messaged.
    Ref<Object> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<Object>& delegate) { delegate_ = delegate; }
    const Selector& selector() const { return selector_; }
    void setSelector(Selector selector) { selector_ = std::move(selector); }

    // Sends the action when both delegate and selector are set; false
    // otherwise.
    bool performAction();

    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    std::string URL_, accessoryURL_;
    Weak<Object> delegate_;
    Selector selector_;
};

class LTTableTextItem : public LTTableLinkedItem {
public:
    template <typename Item = LTTableTextItem> static Ref<Item> itemWithText(std::string text) {
        static_assert(std::is_base_of_v<LTTableTextItem, Item>);
        auto item = make<Item>();
        item->setText(std::move(text));
        return item;
    }
    template <typename Item = LTTableTextItem> static Ref<Item> itemWithText(std::string text, std::string URL) {
        auto item = itemWithText<Item>(std::move(text));
        item->setURL(std::move(URL));
        return item;
    }
    template <typename Item = LTTableTextItem>
    static Ref<Item> itemWithText(std::string text, std::string URL, std::string accessoryURL) {
        auto item = itemWithText<Item>(std::move(text), std::move(URL));
        item->setAccessoryURL(std::move(accessoryURL));
        return item;
    }
    template <typename Item = LTTableTextItem>
    static Ref<Item> itemWithTextDelegateSelector(std::string text, const Ref<Object>& delegate, Selector selector) {
        auto item = itemWithText<Item>(std::move(text));
        item->setDelegate(delegate);
        item->setSelector(std::move(selector));
        return item;
    }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    std::string text_;
};

// A short label beside the text.
class LTTableCaptionItem : public LTTableTextItem {
public:
    template <typename Item = LTTableCaptionItem>
    static Ref<Item> itemWithTextCaption(std::string text, std::string caption, std::string URL = {},
                                         std::string accessoryURL = {}) {
        static_assert(std::is_base_of_v<LTTableCaptionItem, Item>);
        auto item = itemWithText<Item>(std::move(text), std::move(URL), std::move(accessoryURL));
        item->setCaption(std::move(caption));
        return item;
    }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }

    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    std::string caption_;
};

// Caption on the left, text on the right in the platform's two-label look.
class LTTableRightCaptionItem : public LTTableCaptionItem {};
// Text above, caption below.
class LTTableSubtextItem : public LTTableCaptionItem {};

// A title with a subtitle below and an image to the left.
class LTTableSubtitleItem : public LTTableTextItem {
public:
    template <typename Item = LTTableSubtitleItem>
    static Ref<Item> itemWithTextSubtitle(std::string text, std::string subtitle, std::string URL = {},
                                          std::string accessoryURL = {}) {
        static_assert(std::is_base_of_v<LTTableSubtitleItem, Item>);
        auto item = itemWithText<Item>(std::move(text), std::move(URL), std::move(accessoryURL));
        item->setSubtitle(std::move(subtitle));
        return item;
    }
    template <typename Item = LTTableSubtitleItem>
    static Ref<Item> itemWithTextSubtitleImageURL(std::string text, std::string subtitle, std::string imageURL,
                                                  Ref<UIImage> defaultImage = nullptr, std::string URL = {},
                                                  std::string accessoryURL = {}) {
        auto item = itemWithTextSubtitle<Item>(std::move(text), std::move(subtitle), std::move(URL),
                                               std::move(accessoryURL));
        item->setImageURL(std::move(imageURL));
        item->setDefaultImage(std::move(defaultImage));
        return item;
    }

    const std::string& subtitle() const { return subtitle_; }
    void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string URL) { imageURL_ = std::move(URL); }
    const Ref<UIImage>& defaultImage() const { return defaultImage_; }
    void setDefaultImage(Ref<UIImage> image) { defaultImage_ = std::move(image); }

    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    std::string subtitle_, imageURL_;
    Ref<UIImage> defaultImage_;
};

// The row that loads the next page of its model.
class LTTableMoreButton : public LTTableSubtitleItem {
public:
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool loading) { isLoading_ = loading; }
    const Ref<LTModel>& model() const { return model_; }
    void setModel(Ref<LTModel> model) { model_ = std::move(model); }

private:
    bool isLoading_ = false;
    Ref<LTModel> model_;
};

// An image beside the text, framed by an optional image style.
class LTTableImageItem : public LTTableTextItem {
public:
    template <typename Item = LTTableImageItem>
    static Ref<Item> itemWithTextImageURL(std::string text, std::string imageURL, Ref<UIImage> defaultImage = nullptr,
                                          Ref<LTStyle> imageStyle = nullptr, std::string URL = {}) {
        static_assert(std::is_base_of_v<LTTableImageItem, Item>);
        auto item = itemWithText<Item>(std::move(text), std::move(URL));
        item->setImageURL(std::move(imageURL));
        item->setDefaultImage(std::move(defaultImage));
        item->setImageStyle(std::move(imageStyle));
        return item;
    }

    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string URL) { imageURL_ = std::move(URL); }
    const Ref<UIImage>& defaultImage() const { return defaultImage_; }
    void setDefaultImage(Ref<UIImage> image) { defaultImage_ = std::move(image); }
    const Ref<LTStyle>& imageStyle() const { return imageStyle_; }
    void setImageStyle(Ref<LTStyle> style) { imageStyle_ = std::move(style); }

    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    std::string imageURL_;
    Ref<UIImage> defaultImage_;
    Ref<LTStyle> imageStyle_;
};

// The image stands to the right of the text.
class LTTableRightImageItem : public LTTableImageItem {};

// A message-list row: title, caption, body, timestamp and image.
class LTTableMessageItem : public LTTableTextItem {
public:
    template <typename Item = LTTableMessageItem>
    static Ref<Item> itemWithTitle(std::string title, std::string caption, std::string text,
                                   std::optional<Date> timestamp, std::string imageURL = {}, std::string URL = {}) {
        static_assert(std::is_base_of_v<LTTableMessageItem, Item>);
        auto item = itemWithText<Item>(std::move(text), std::move(URL));
        item->setTitle(std::move(title));
        item->setCaption(std::move(caption));
        item->setTimestamp(timestamp);
        item->setImageURL(std::move(imageURL));
        return item;
    }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const std::optional<Date>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<Date> timestamp) { timestamp_ = timestamp; }
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string URL) { imageURL_ = std::move(URL); }

    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    std::string title_, caption_, imageURL_;
    std::optional<Date> timestamp_;
};

// Rich text in a row, with a margin around the cell's label and padding
// inside it.
class LTTableStyledTextItem : public LTTableLinkedItem {
public:
    template <typename Item = LTTableStyledTextItem>
    static Ref<Item> itemWithText(Ref<LTStyledText> text, std::string URL = {}, std::string accessoryURL = {}) {
        static_assert(std::is_base_of_v<LTTableStyledTextItem, Item>);
        auto item = make<Item>();
        item->setText(std::move(text));
        item->setURL(std::move(URL));
        item->setAccessoryURL(std::move(accessoryURL));
        return item;
    }

    const Ref<LTStyledText>& text() const { return text_; }
    void setText(Ref<LTStyledText> text) { text_ = std::move(text); }
    UIEdgeInsets margin() const { return margin_; }
    void setMargin(UIEdgeInsets margin) { margin_ = margin; }
    UIEdgeInsets padding() const { return padding_; }
    void setPadding(UIEdgeInsets padding) { padding_ = padding; }

    // The text is archived as its markup.
    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    Ref<LTStyledText> text_;
    UIEdgeInsets margin_{};
    UIEdgeInsets padding_{6, 6, 6, 6};
};

// A row showing that something is under way.
class LTTableActivityItem : public LTTableItem {
public:
    template <typename Item = LTTableActivityItem> static Ref<Item> itemWithText(std::string text) {
        static_assert(std::is_base_of_v<LTTableActivityItem, Item>);
        auto item = make<Item>();
        item->setText(std::move(text));
        return item;
    }
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

// A caption and a form control. The control is not archived.
class LTTableControlItem : public LTTableItem {
public:
    template <typename Item = LTTableControlItem>
    static Ref<Item> itemWithCaption(std::string caption, Ref<UIControl> control) {
        static_assert(std::is_base_of_v<LTTableControlItem, Item>);
        auto item = make<Item>();
        item->setCaption(std::move(caption));
        item->setControl(std::move(control));
        return item;
    }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const Ref<UIControl>& control() const { return control_; }
    void setControl(Ref<UIControl> control) { control_ = std::move(control); }

    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    std::string caption_;
    Ref<UIControl> control_;
};

// Any view in a row, with a caption. The view is not archived.
class LTTableViewItem : public LTTableItem {
public:
    template <typename Item = LTTableViewItem> static Ref<Item> itemWithCaption(std::string caption, Ref<UIView> view) {
        static_assert(std::is_base_of_v<LTTableViewItem, Item>);
        auto item = make<Item>();
        item->setCaption(std::move(caption));
        item->setView(std::move(view));
        return item;
    }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const Ref<UIView>& view() const { return view_; }
    void setView(Ref<UIView> view) { view_ = std::move(view); }

    void encodeWithCoder(Value& archive) const override;
    void initWithCoder(const Value& archive) override;

private:
    std::string caption_;
    Ref<UIView> view_;
};

// Text drawn as a link.
class LTTableLink : public LTTableTextItem {};
// Text drawn as a centred button label.
class LTTableButton : public LTTableTextItem {};
// A centred summary line.
class LTTableSummaryItem : public LTTableTextItem {};
// Long, wrapping text in the body font.
class LTTableLongTextItem : public LTTableTextItem {};
// Text in the body font and the sub-text colour.
class LTTableGrayTextItem : public LTTableTextItem {};

} // namespace zd
