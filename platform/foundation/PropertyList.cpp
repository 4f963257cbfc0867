/*
 * Parses XML property lists by recursive descent, in one forward pass over the text. document()
 * handles the root and what surrounds it, and element() turns one tag into a Value, calling itself
 * for the contents of dicts and arrays. Both rely on small helpers that move the shared position
 * past a tag, a text or white space. A tag must be opened before its element is read, because
 * openTag() leaves behind whether the tag closed itself. Any fault throws Invalid, which read()
 * turns into nullopt and a message.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/detail/Utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace zd {

namespace {

// Deeper nesting than any real list is refused rather than followed.
constexpr int kMaximumDepth = 256;

// Thrown for faults in the text and caught in read(). Other exceptions, such as running out of
// memory, pass through to the caller.
struct Invalid : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Good for one document, as the position only moves forward. It borrows the text, which must
// outlive it.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Value document() {
        skipMisc();
        // openTag() would refuse such text anyway; this check gives the clearer reason.
        if (text_.starts_with("bplist")) throw Invalid("binary property lists are not read");
        std::string name = openTag();
        Value value;
        if (name == "plist") {
            if (selfClosed_) throw Invalid("an empty plist");
            skipMisc();
            value = element(openTag(), 1);
            skipMisc();
            // A plist holds exactly one value: a second one stands where the closing tag must be
            // and is refused here.
            closeTag("plist");
        } else {
            value = element(name, 1);
        }
        skipMisc();
        if (pos_ != text_.size()) throw Invalid("text after the list");
        return value;
    }

private:
    // Expects the opening tag to have just been read, and leaves the position after the closing
    // one. The root value has depth 1, so 256 levels are accepted and the next is refused, which
    // bounds the recursion.
    Value element(const std::string& name, int depth) {
        if (depth > kMaximumDepth) throw Invalid("nested too deeply");
        // Copied at once, because reading a nested tag overwrites selfClosed_.
        bool empty = selfClosed_;
        if (name == "true" || name == "false") {
            // "<true></true>" is accepted like "<true/>", but nothing may stand between the tags,
            // not even a space.
            if (!empty) closeTag(name);
            return name == "true";
        }
        if (name == "dict") {
            Dictionary dict;
            if (empty) return dict;
            for (;;) {
                skipMisc();
                // The loop also ends on truncated input: at the end of the text this is false, and
                // openTag() throws.
                if (atClose()) break;
                std::string tag = openTag();
                if (tag != "key") throw Invalid("a dict holds a <" + tag + "> where a key belongs");
                std::string key = selfClosed_ ? std::string() : textUntilClose("key");
                skipMisc();
                if (atClose()) throw Invalid("the key \"" + key + "\" has no value");
                dict.set(std::move(key), element(openTag(), depth + 1));
            }
            closeTag("dict");
            return dict;
        }
        if (name == "array") {
            Array array;
            if (empty) return array;
            for (;;) {
                skipMisc();
                if (atClose()) break;
                array.push_back(element(openTag(), depth + 1));
            }
            closeTag("array");
            return array;
        }
        std::string content = empty ? std::string() : textUntilClose(name);
        // A string keeps its white space; numbers and dates are trimmed first.
        if (name == "string") return content;
        if (name == "integer") {
            std::int64_t n = 0;
            std::string_view digits = trim(content);
            // from_chars does not accept a leading plus sign.
            if (digits.starts_with('+')) digits.remove_prefix(1);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            // The whole text has to be used up: "12px" stops at the p and is refused. A number too
            // large for 64 bits sets ec.
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
                throw Invalid("not an integer: \"" + content + "\"");
            return n;
        }
        if (name == "real") {
            // strtod needs a terminating zero, which a view does not promise, hence the copy.
            std::string number(trim(content));
            char* end = nullptr;
            double d = std::strtod(number.c_str(), &end);
            if (number.empty() || end != number.c_str() + number.size()) throw Invalid("not a real: \"" + content + "\"");
            return d;
        }
        if (name == "date") return date(trim(content));
        if (name == "data") {
            // Base64 in these lists is often wrapped and indented, so white space is dropped
            // before decoding.
            std::string compact;
            for (char c : content)
                if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
            std::optional<Data> bytes = base64Decode(compact);
            if (!bytes) throw Invalid("data that is not Base64");
            return std::move(*bytes);
        }
        // A <key> outside its place in a dict ends up here too.
        throw Invalid("an unknown element <" + name + ">");
    }

    // Returns a view into its argument, which must stay alive. The casts matter because isspace is
    // undefined for negative char values, as bytes above 127 can be.
    static std::string_view trim(std::string_view s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        return s;
    }

    // Accepts just this 20-character form in UTC; fractions of a second and other offsets are
    // refused.
    static Value date(std::string_view text) {
        // 2010-03-04T05:06:07Z
        std::tm tm{};
        int parts[6];
        if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
            text[16] != ':' || text[19] != 'Z')
            throw Invalid("not a date: \"" + std::string(text) + "\"");
        // Start and width of each number: the month is the 2 characters from index 5, "03" in the
        // example above.
        const size_t at[6] = {0, 5, 8, 11, 14, 17}, width[6] = {4, 2, 2, 2, 2, 2};
        for (int i = 0; i < 6; ++i) {
            // Digits only: a sign would make an hour of -1.
            if (!std::all_of(text.data() + at[i], text.data() + at[i] + width[i],
                             [](char c) { return c >= '0' && c <= '9'; }))
                throw Invalid("not a date: \"" + std::string(text) + "\"");
            std::from_chars(text.data() + at[i], text.data() + at[i] + width[i], parts[i]);
        }
        // A date that does not exist is refused, not carried into the next
        // month or day.
        const int year = parts[0], month = parts[1];
        // So 2000 and 2012 are leap years and 1900 is not.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int monthDays[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month is checked before it indexes monthDays. Hours, minutes and seconds need no
        // lower bound, since digits alone cannot make a negative number.
        if (month < 1 || month > 12 || parts[2] < 1 || parts[2] > monthDays[month - 1] || parts[3] > 23 ||
            parts[4] > 59 || parts[5] > 59)
            throw Invalid("not a date: \"" + std::string(text) + "\"");
        // tm counts years from 1900 and months from 0, so March 2010 becomes 110 and 2.
        tm.tm_year = parts[0] - 1900;
        tm.tm_mon = parts[1] - 1;
        tm.tm_mday = parts[2];
        tm.tm_hour = parts[3];
        tm.tm_min = parts[4];
        tm.tm_sec = parts[5];
        // timegm reads the fields as UTC; mktime would apply the machine's time zone.
        return Date{double(timegm(&tm))};
    }

    // Skips white space, comments, the XML declaration and the doctype.
    void skipMisc() {
        // Each round skips one item, so several comments or declarations in a row are all passed
        // over.
        for (;;) {
            while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            std::string_view rest = text_.substr(pos_);
            std::string_view end;
            if (rest.starts_with("<!--")) end = "-->";
            else if (rest.starts_with("<?")) end = "?>";
            else if (rest.starts_with("<!DOCTYPE")) end = ">";
            else return;
            size_t found = text_.find(end, pos_);
            if (found == std::string_view::npos) throw Invalid("an unclosed comment or declaration");
            pos_ = found + end.size();
        }
    }

    // Looks only at the current position, so callers skip white space first.
    bool atClose() const { return text_.substr(pos_).starts_with("</"); }

    // Reads <name attributes> or <name/>; selfClosed_ tells which.
    std::string openTag() {
        if (pos_ >= text_.size() || text_[pos_] != '<' || atClose()) throw Invalid("an element expected");
        size_t end = text_.find('>', pos_);
        if (end == std::string_view::npos) throw Invalid("an unclosed tag");
        std::string_view inside = text_.substr(pos_ + 1, end - pos_ - 1);
        // For "<string />" the slash goes first and the name then ends at the space, giving
        // "string". Attributes are dropped: <plist version="1.0"> gives "plist".
        selfClosed_ = inside.ends_with('/');
        if (selfClosed_) inside.remove_suffix(1);
        size_t nameEnd = 0;
        while (nameEnd < inside.size() && !std::isspace(static_cast<unsigned char>(inside[nameEnd]))) ++nameEnd;
        pos_ = end + 1;
        return std::string(inside.substr(0, nameEnd));
    }

    void closeTag(const std::string& name) {
        std::string close = "</" + name;
        if (!text_.substr(pos_).starts_with(close)) throw Invalid("<" + name + "> is not closed");
        size_t end = text_.find('>', pos_);
        // Only white space may follow the name: "</dict >" closes a dict, while "</dictx>" leaves
        // an x and is refused.
        if (end == std::string_view::npos || !trim(text_.substr(pos_ + close.size(), end - pos_ - close.size())).empty())
            throw Invalid("<" + name + "> is not closed");
        pos_ = end + 1;
    }

    // The text of a leaf element, entities decoded, up to its closing tag.
    std::string textUntilClose(const std::string& name) {
        std::string out;
        for (;;) {
            if (pos_ >= text_.size()) throw Invalid("<" + name + "> is not closed");
            char c = text_[pos_];
            // Tested before the plain '<', which would take the section for a closing tag. Its
            // text is copied as it stands, without decoding entities; 9 is the length of the
            // opening mark.
            if (text_.substr(pos_).starts_with("<![CDATA[")) {
                size_t end = text_.find("]]>", pos_);
                if (end == std::string_view::npos) throw Invalid("an unclosed CDATA section");
                out.append(text_.substr(pos_ + 9, end - pos_ - 9));
                pos_ = end + 3;
            } else if (c == '<') {
                // Any other tag or a comment inside a leaf fails here, as only the leaf's own
                // closing tag fits.
                closeTag(name);
                return out;
            } else if (c == '&') {
                size_t end = text_.find(';', pos_);
                // Keeps a stray ampersand from pairing with a distant semicolon. The longest usual
                // reference, "&#x10FFFF;", has its semicolon 9 places on and fits.
                if (end == std::string_view::npos || end - pos_ > 10) throw Invalid("a broken entity");
                appendEntity(text_.substr(pos_ + 1, end - pos_ - 1), out);
                pos_ = end + 1;
            } else {
                out += c;
                ++pos_;
            }
        }
    }

    static void appendEntity(std::string_view entity, std::string& out) {
        if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "amp") out += '&';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (entity.starts_with('#')) {
            // "#x41" is read as hexadecimal 41 and "#65" as decimal 65; both give "A".
            bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
            std::string_view digits = entity.substr(hex ? 2 : 1);
            unsigned long code = 0;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // Zero, surrogates (D800 to DFFF) and codes above 10FFFF are refused, so appendUtf8()
            // gets only values that stand for a character.
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || code == 0 ||
                code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                throw Invalid("a broken character reference");
            detail::appendUtf8(out, static_cast<char32_t>(code));
        } else {
            throw Invalid("an unknown entity &" + std::string(entity) + ";");
        }
    }

    std::string_view text_;
    // Never goes past text_.size(); substr() would then throw out_of_range, which read() does not
    // catch.
    size_t pos_ = 0;
    bool selfClosed_ = false;
};

} // namespace

std::optional<Value> PropertyList::read(std::string_view text, std::string* error) {
    try {
        return Reader(text).document();
    } catch (const Invalid& invalid) {
        // The message is written only on failure; after a success error keeps what it held.
        if (error) *error = invalid.what();
        return std::nullopt;
    }
}

std::optional<Value> PropertyList::readFile(const std::string& path, std::string* error) {
    Error failure("", 0, Value());
    std::optional<Data> bytes = FileManager::contentsOfFile(path, &failure);
    if (!bytes) {
        if (error) *error = failure.localizedDescription();
        return std::nullopt;
    }
    // The view borrows bytes, which lives until read() has returned.
    return read(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
}

} // namespace zd
