/*
 * Sends the action of a linked item and turns table items into Value dictionaries and back.
 * archive() passes an empty dictionary to the virtual encodeWithCoder, whose overrides call their
 * base first, so keys gather from the root class down; initWithCoder reads along the same chain.
 * The two halves share their key names as literals, so a key changed in one must be changed in the
 * other.
 */
#include "lattice/tables/LTTableItem.h"

#include "lattice/network/LTModel.h"
#include "lattice/style/LTStyle.h"
#include "lattice/text/LTStyledNode.h"
#include "lattice/text/LTStyledText.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIControl.h"

namespace zd {

// No class name is written, so whoever calls itemWithArchive must name the class that made the
// archive.
Value LTTableItem::archive() const {
    Value archive{Dictionary{}};
    encodeWithCoder(archive);
    return archive;
}

// These empty bodies end the chain, so that a direct subclass can call its base like the others
// do.
void LTTableItem::encodeWithCoder(Value&) const {}
void LTTableItem::initWithCoder(const Value&) {}

// An empty string leaves no key, and decodeString turns a missing key into an empty string, so the
// round trip keeps it.
void LTTableItem::encodeString(Value& archive, std::string_view key, const std::string& value) {
    if (!value.empty()) archive.set(key, value);
}

// A value of another type also reads as empty, not as an error.
std::string LTTableItem::decodeString(const Value& archive, std::string_view key) {
    const Value& value = archive[key];
    return value.isString() ? std::string{value.string()} : std::string{};
}

bool LTTableLinkedItem::performAction() {
    // The strong reference taken here keeps the delegate alive until the selector returns.
    auto target = delegate();
    if (!target || !selector_) return false;
    // A selector built by selector() does nothing when the delegate is of another class, so true
    // means sent, not handled.
    selector_(*target, *this);
    return true;
}

void LTTableLinkedItem::encodeWithCoder(Value& archive) const {
    LTTableItem::encodeWithCoder(archive);
    encodeString(archive, "URL", URL_);
    encodeString(archive, "accessoryURL", accessoryURL_);
}

void LTTableLinkedItem::initWithCoder(const Value& archive) {
    LTTableItem::initWithCoder(archive);
    URL_ = decodeString(archive, "URL");
    accessoryURL_ = decodeString(archive, "accessoryURL");
}

void LTTableTextItem::encodeWithCoder(Value& archive) const {
    LTTableLinkedItem::encodeWithCoder(archive);
    encodeString(archive, "text", text_);
}

void LTTableTextItem::initWithCoder(const Value& archive) {
    LTTableLinkedItem::initWithCoder(archive);
    text_ = decodeString(archive, "text");
}

void LTTableCaptionItem::encodeWithCoder(Value& archive) const {
    LTTableTextItem::encodeWithCoder(archive);
    encodeString(archive, "caption", caption_);
}

void LTTableCaptionItem::initWithCoder(const Value& archive) {
    LTTableTextItem::initWithCoder(archive);
    caption_ = decodeString(archive, "caption");
}

void LTTableSubtitleItem::encodeWithCoder(Value& archive) const {
    LTTableTextItem::encodeWithCoder(archive);
    encodeString(archive, "subtitle", subtitle_);
    encodeString(archive, "imageURL", imageURL_);
}

void LTTableSubtitleItem::initWithCoder(const Value& archive) {
    LTTableTextItem::initWithCoder(archive);
    subtitle_ = decodeString(archive, "subtitle");
    imageURL_ = decodeString(archive, "imageURL");
}

void LTTableImageItem::encodeWithCoder(Value& archive) const {
    LTTableTextItem::encodeWithCoder(archive);
    encodeString(archive, "imageURL", imageURL_);
}

void LTTableImageItem::initWithCoder(const Value& archive) {
    LTTableTextItem::initWithCoder(archive);
    imageURL_ = decodeString(archive, "imageURL");
}

void LTTableMessageItem::encodeWithCoder(Value& archive) const {
    LTTableTextItem::encodeWithCoder(archive);
    encodeString(archive, "title", title_);
    encodeString(archive, "caption", caption_);
    if (timestamp_) archive.set("timestamp", *timestamp_);
    encodeString(archive, "imageURL", imageURL_);
}

void LTTableMessageItem::initWithCoder(const Value& archive) {
    LTTableTextItem::initWithCoder(archive);
    title_ = decodeString(archive, "title");
    caption_ = decodeString(archive, "caption");
    const Value& timestamp = archive["timestamp"];
    // A missing or non-date value resets the field, so no earlier timestamp stays in an item that
    // is read into again.
    timestamp_ = timestamp.isDate() ? std::optional<Date>(timestamp.date()) : std::nullopt;
    imageURL_ = decodeString(archive, "imageURL");
}

void LTTableStyledTextItem::encodeWithCoder(Value& archive) const {
    LTTableLinkedItem::encodeWithCoder(archive);
    // This "text" is markup, while a plain text item stores the bare string under the same key. A
    // text without a root node writes no key and reads back as null.
    if (text_ && text_->rootNode()) archive.set("text", text_->rootNode()->outerHTML());
}

void LTTableStyledTextItem::initWithCoder(const Value& archive) {
    LTTableLinkedItem::initWithCoder(archive);
    const Value& text = archive["text"];
    text_ = text.isString() ? LTStyledText::textFromXHTML(text.string()) : nullptr;
}

// Controls and views cannot be archived: only the caption is kept.
void LTTableControlItem::encodeWithCoder(Value& archive) const {
    LTTableItem::encodeWithCoder(archive);
    encodeString(archive, "caption", caption_);
}

void LTTableControlItem::initWithCoder(const Value& archive) {
    LTTableItem::initWithCoder(archive);
    // The control is left as it was; a new item has none until setControl is called.
    caption_ = decodeString(archive, "caption");
}

void LTTableViewItem::encodeWithCoder(Value& archive) const {
    LTTableItem::encodeWithCoder(archive);
    encodeString(archive, "caption", caption_);
}

void LTTableViewItem::initWithCoder(const Value& archive) {
    LTTableItem::initWithCoder(archive);
    caption_ = decodeString(archive, "caption");
}

} // namespace zd
