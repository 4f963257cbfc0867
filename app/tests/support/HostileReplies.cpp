/*
 * Turns a good reply into a hostile one by parsing it, changing the parsed tree in place and
 * writing it out again. rewriteReply() looks up the mode's family: error modes go to refuse(),
 * which edits the envelope, while number, row, list and string modes go to a Rewriter, which walks
 * down from each shared key. One Rewriter serves the whole reply, so its size estimate and its
 * turn among the bad rows carry over from key to key. The ad modes act through
 * rewriteAdPageHeaders() alone. The table of modes ties each mode to its name and family, and the
 * other functions rely on its order.
 */
#include "app/tests/support/HostileReplies.h"

#include "core/codecs/JSONAdditions.h"
#include "platform/foundation/Value.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zd::test {
namespace {

using enum HostileMode;

// info() uses the enum's value as an index here, so a new mode must be added at the same place in
// both; a row out of order would give the modes after it the wrong name and family.
constexpr HostileModeInfo kModes[] = {
    {AsSent, "as-sent", HostileFamily::AsSent},
    {NumberZero, "numbers:0", HostileFamily::Numbers},
    {NumberMinusOne, "numbers:-1", HostileFamily::Numbers},
    {NumberOneAndAHalf, "numbers:1.5", HostileFamily::Numbers},
    {NumberTrillion, "numbers:1e12", HostileFamily::Numbers},
    {NumberLargest, "numbers:int64-max", HostileFamily::Numbers},
    {NumberSmallest, "numbers:int64-min", HostileFamily::Numbers},
    {NumberHuge, "numbers:1e308", HostileFamily::Numbers},
    {NumberAsWord, "numbers:word", HostileFamily::Numbers},
    {NumberAsNaN, "numbers:NaN", HostileFamily::Numbers},
    {NumberAsNull, "numbers:null", HostileFamily::Numbers},
    {NumberBeyondDouble, "numbers:1e999", HostileFamily::Numbers},
    {NumberOfThirtyDigits, "numbers:30-digits", HostileFamily::Numbers},
    {RowAsNumber, "rows:number", HostileFamily::Rows},
    {RowAsString, "rows:string", HostileFamily::Rows},
    {RowAsNull, "rows:null", HostileFamily::Rows},
    {RowAsList, "rows:list", HostileFamily::Rows},
    {RowsAmongBadOnes, "rows:among-bad-ones", HostileFamily::Rows},
    {ListAsString, "lists:string", HostileFamily::Lists},
    {ListAsObject, "lists:object", HostileFamily::Lists},
    {ListOfManyRows, "lists:20000-rows", HostileFamily::Lists},
    {StringUnbroken, "strings:20KB-unbroken", HostileFamily::Strings},
    {StringOfWords, "strings:1MB-words", HostileFamily::Strings},
    {StringUnbrokenLong, "strings:200KB-unbroken", HostileFamily::Strings},
    {StringChinese, "strings:chinese", HostileFamily::Strings},
    {StringRightToLeftWithDigits, "strings:right-to-left-with-digits", HostileFamily::Strings},
    {StringCombiningMarks, "strings:combining-marks", HostileFamily::Strings},
    {StringEmoji, "strings:emoji", HostileFamily::Strings},
    {ErrorMessageOfWords, "errors:1MB-message", HostileFamily::Errors},
    {ErrorMessageOfMarks, "errors:1MB-message-of-combining-marks", HostileFamily::Errors},
    {ErrorMessageOfMixedDirections, "errors:1MB-message-of-mixed-directions", HostileFamily::Errors},
    {ErrorCodeAsText, "errors:code-as-text", HostileFamily::Errors},
    {ErrorCodeHuge, "errors:code-of-30-digits", HostileFamily::Errors},
    {ErrorCodeNegative, "errors:code--54", HostileFamily::Errors},
    {ErrorCodeNull, "errors:code-null", HostileFamily::Errors},
    {AdRefreshZero, "ad-refresh:0", HostileFamily::AdRefresh},
    {AdRefreshMinusOne, "ad-refresh:-1", HostileFamily::AdRefresh},
    {AdRefreshLong, "ad-refresh:1e10", HostileFamily::AdRefresh},
    {AdRefreshHuge, "ad-refresh:1e300", HostileFamily::AdRefresh},
    {AdRefreshInfinite, "ad-refresh:inf", HostileFamily::AdRefresh},
    {AdRefreshNaN, "ad-refresh:NaN", HostileFamily::AdRefresh},
    {AdRefreshWord, "ad-refresh:word", HostileFamily::AdRefresh},
};

// The number every number becomes, and what every number sent as text
// becomes.
struct NumberSwap {
    Value number;
    Value text;
};

constexpr const char* ThirtyDigits = "123456789012345678901234567890";

// The two halves differ in JSON type, so a count sent as 12 becomes the number -1 and one sent as
// "12" becomes the text "-1". The word, null and NaN modes have no such pair and use the same
// value for both.
NumberSwap numberSwap(HostileMode mode) {
    switch (mode) {
    case NumberZero: return {Value(0), Value("0")};
    case NumberMinusOne: return {Value(-1), Value("-1")};
    case NumberOneAndAHalf: return {Value::decimal("1.5"), Value("1.5")};
    case NumberTrillion: return {Value::decimal("1e12"), Value("1e12")};
    case NumberLargest: {
        constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
        return {Value(largest), Value(std::to_string(largest))};
    }
    case NumberSmallest: {
        constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
        return {Value(smallest), Value(std::to_string(smallest))};
    }
    case NumberHuge: return {Value::decimal("1e308"), Value("1e308")};
    case NumberAsWord: return {Value("many"), Value("many")};
    case NumberAsNull: return {Value(), Value()};
    // Past what a double holds: a reader that takes it as one has an
    // infinity in its hands.
    case NumberBeyondDouble: return {Value::decimal("1e999"), Value("1e999")};
    case NumberOfThirtyDigits: return {Value::decimal(ThirtyDigits), Value(ThirtyDigits)};
    // NumberAsNaN ends here. JSON has no literal for NaN, so it can only travel as a string.
    default: return {Value("NaN"), Value("NaN")};
    }
}

Value rowSwap(HostileMode mode) {
    switch (mode) {
    case RowAsNumber: return Value(1);
    case RowAsString: return Value("a row");
    case RowAsNull: return Value();
    // RowAsList ends here: a list holding one string, so a reader that expects an object finds a
    // container of the wrong kind.
    default: return Value(Array{Value("a row")});
    }
}

// What follows each row of a list among bad ones, in turn.
const Value& badRow(size_t turn) {
    static const Value bad[] = {Value(1), Value("a row"), Value(), Value(Array{Value("a row")})};
    return bad[turn % std::size(bad)];
}

// The sentence a string or a message of the mode repeats.
std::string_view sentenceOf(HostileMode mode) {
    switch (mode) {
    case StringChinese: return ChineseSentence;
    case StringRightToLeftWithDigits:
    case ErrorMessageOfMixedDirections: return MixedDirectionsSentence;
    case StringCombiningMarks:
    case ErrorMessageOfMarks: return CombiningMarksSentence;
    case StringEmoji: return EmojiSentence;
    default: return WordsSentence;
    }
}

bool isScriptMode(HostileMode mode) {
    return mode == StringChinese || mode == StringRightToLeftWithDigits || mode == StringCombiningMarks ||
           mode == StringEmoji;
}

// Whole sentences to at least `bytes`.
std::string repeated(std::string_view sentence, size_t bytes) {
    // The text ends on a whole sentence, so it may run past the size asked for but never cuts a
    // character of several bytes in two. The loop adds before it tests, so even a size of 0 gives
    // one sentence.
    std::string text;
    text.reserve(bytes + sentence.size());
    do text += sentence;
    while (text.size() < bytes);
    return text;
}

// "12", "-3", "0.5": text a forum means as a number.
bool isNumberText(std::string_view text) {
    // At most one minus is taken off, then digits are required on both sides of the first point.
    // "-3.5" splits into "3" and "5" and passes; "", "-", ".5", "5." and "1e5" fail, and so does
    // "1.2.3", whose fraction would be "2.3".
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(whole) && (point == std::string_view::npos || digits(fraction));
}

// The length of the value as JSON text, quotes and escapes included, which is what a copy of it
// adds to the reply. A value that cannot be written counts as 0.
size_t jsonSize(const Value& value) {
    std::optional<std::string> text = JSONFragment(value);
    return text ? text->size() : 0;
}

// Walks one reply's values and swaps those of the mode's family. The constructor prepares just the
// replacement its mode needs, so a swap method may use numbers_, row_ or text_ only in the modes
// that filled it. Make a new one for each reply, as the estimate in bytes_ starts from that
// reply's size.
class Rewriter {
public:
    Rewriter(HostileMode mode, size_t replyBytes) : mode_(mode), family_(info(mode).family), bytes_(replyBytes) {
        if (family_ == HostileFamily::Numbers) numbers_ = numberSwap(mode);
        if (family_ == HostileFamily::Rows && mode != RowsAmongBadOnes) row_ = rowSwap(mode);
        if (mode == StringUnbroken) text_ = unbroken(UnbrokenBytes);
        if (mode == StringUnbrokenLong) text_ = unbroken(LongUnbrokenBytes);
        if (mode == StringOfWords) {
            text_ = repeated(WordsSentence, WordsBytes);
            // Cuts the last sentence to land on the exact size: 20165 sentences of 52 bytes make
            // 1048580, four too many. The sentence is plain ASCII, so the cut cannot split a
            // character.
            text_.resize(WordsBytes);
        }
    }

    void rewrite(Value& value) {
        switch (family_) {
        case HostileFamily::Numbers: swapNumbers(value); break;
        case HostileFamily::Rows: swapRows(value); break;
        case HostileFamily::Lists: swapLists(value); break;
        case HostileFamily::Strings: swapStrings(value); break;
        default: break;
        }
    }

private:
    // Has no space or other place to break a line. The last piece is shortened to fit: 20480 bytes
    // are 706 pieces of 29 and the first 6 letters of one more.
    static std::string unbroken(size_t bytes) {
        static constexpr std::string_view piece = "Unbrokenwordfromahostileforum";
        std::string text;
        text.reserve(bytes);
        while (text.size() < bytes) text += piece.substr(0, bytes - text.size());
        return text;
    }

    // Whether the reply may grow by the bytes and stay within its budget.
    bool grow(size_t more) {
        // A refusal leaves the estimate as it was, so a smaller growth later may still fit.
        // Callers must ask before they change the value, and keep the old one when refused.
        if (bytes_ + more > ReplyBudgetBytes) return false;
        bytes_ += more;
        return true;
    }

    void swapNumbers(Value& value) {
        if (value.isInteger() || value.isDecimal()) {
            value = numbers_->number;
        } else if (value.isString() && isNumberText(value.string())) {
            value = numbers_->text;
        } else if (value.isDictionary()) {
            // A name and its value as text (a profile's "Posts: 12") are
            // words the forum wrote for people, which a screen shows as
            // written: no count the program reads.
            const bool shownAsWritten = value.dictionary().contains("name") && value["value"].isString();
            // Only the "value" entry is passed over; the pair's other entries are still walked. A
            // pair whose "value" is a real number is not spared, since the test above asks for a
            // string.
            for (auto& entry : value.mutableDictionary())
                if (!(shownAsWritten && entry.first == "value")) swapNumbers(entry.second);
        } else {
            forEachChild(value, [this](Value& child) { swapNumbers(child); });
        }
    }

    void swapRows(Value& value) {
        if (value.isArray() && mode_ == RowsAmongBadOnes) {
            // Each row keeps its place and is followed by an element of
            // another kind, so a reader that stops or skips at the first bad
            // one loses the good ones after it.
            Array rows;
            for (Value& element : value.mutableArray()) {
                // Noted before the element is moved away, after which its kind can no longer be
                // relied on.
                const bool row = element.isDictionary();
                // Goes into the row first, so the lists inside it get their bad elements too, and
                // take their turns before the row itself does.
                swapRows(element);
                rows.push_back(std::move(element));
                // Three flat rows A, B, C come out as A, 1, B, "a row", C, null, and the next list
                // goes on with the list element. Elements that are not objects get nothing after
                // them.
                if (row) rows.push_back(badRow(turn_++));
            }
            value = Value(std::move(rows));
        } else if (value.isArray()) {
            for (Value& element : value.mutableArray()) {
                // Lists inside a replaced row go with it. Only objects directly in a list count as
                // rows, so "data" itself, when it is an object, is kept and searched.
                if (element.isDictionary()) element = *row_;
                else swapRows(element);
            }
        } else if (value.isDictionary()) {
            forEachChild(value, [this](Value& child) { swapRows(child); });
        }
    }

    void swapLists(Value& value) {
        if (!value.isArray()) {
            forEachChild(value, [this](Value& child) { swapLists(child); });
            return;
        }
        if (mode_ == ListAsString) {
            // Lists inside this one vanish with it, so there is nothing further to walk.
            value = Value("a list");
        } else if (mode_ == ListAsObject) {
            // As a forum written in a language whose lists are maps sends a
            // list with a gap: its rows under their places as keys.
            Dictionary rows;
            size_t place = 0;
            for (Value& element : value.mutableArray()) {
                // Inner lists are turned first, while the element is still in place. ["a", ["b"]]
                // becomes {"0": "a", "1": {"0": "b"}}, and an empty list an empty object.
                swapLists(element);
                rows.set(std::to_string(place++), std::move(element));
            }
            value = Value(std::move(rows));
        } else if (!value.array().empty()) {
            // The copies hold the first row's own lists as they are: a list
            // of lists each grown would be no reply a forum could send.
            const Value first = value.array().front();
            // The extra byte is the comma between two rows. With a budget of 62914560 bytes, rows
            // of more than about 3145 bytes use it up before the list reaches 20000; an empty list
            // has no row to copy and stays empty.
            const size_t rowBytes = jsonSize(first) + 1;
            Array& rows = value.mutableArray();
            rows.reserve(ManyRows);
            while (rows.size() < ManyRows && grow(rowBytes)) rows.push_back(first);
        }
    }

    void swapStrings(Value& value) {
        if (value.isString() && isScriptMode(mode_)) {
            // The new text is never shorter than the old, so the subtraction below cannot wrap.
            // The Chinese sentence has 72 bytes: a title of 12 bytes becomes one sentence and is
            // charged 60, a text of 100 becomes two and is charged 44.
            const size_t before = value.string().size();
            std::string text = repeated(sentenceOf(mode_), before);
            if (grow(text.size() - before)) value = Value(std::move(text));
        } else if (value.isString()) {
            const size_t before = value.string().size();
            // A string already as long as the replacement is swapped without asking for room. The
            // order of the test also keeps the subtraction from wrapping when the old string is
            // the longer one.
            if (text_.size() <= before || grow(text_.size() - before)) value = Value(text_);
        } else {
            forEachChild(value, [this](Value& child) { swapStrings(child); });
        }
    }

    // Visits direct children only; the visitor calls its own swap method to go deeper. Scalars
    // have no children, so the walk ends there, and keys of objects are never changed.
    template <typename Visit> static void forEachChild(Value& value, Visit visit) {
        if (value.isArray())
            for (Value& element : value.mutableArray()) visit(element);
        else if (value.isDictionary())
            for (auto& entry : value.mutableDictionary()) visit(entry.second);
    }

    HostileMode mode_;
    HostileFamily family_;
    // The reply's size as estimated so far. It starts at the size received and only rises: bytes a
    // swap removes are not given back.
    size_t bytes_;
    std::optional<NumberSwap> numbers_;
    // Empty in RowsAmongBadOnes, which takes its elements from badRow() instead.
    std::optional<Value> row_;
    size_t turn_ = 0;
    std::string text_;
};

// A refusal: no "data", and the mode's message or code.
void refuse(HostileMode mode, Dictionary& envelope) {
    envelope.set("success", Value(false));
    envelope.erase("data");
    const bool longMessage =
        mode == ErrorMessageOfWords || mode == ErrorMessageOfMarks || mode == ErrorMessageOfMixedDirections;
    // The long message is left at whole sentences, slightly over ErrorMessageBytes, because two of
    // the three sentences hold characters of several bytes that a cut could split.
    envelope.set("message", longMessage ? Value(repeated(sentenceOf(mode), ErrorMessageBytes))
                                        : Value("The forum refused this request."));
    switch (mode) {
    case ErrorCodeAsText: envelope.set("code", Value("54")); break;
    case ErrorCodeHuge: envelope.set("code", Value::decimal(ThirtyDigits)); break;
    case ErrorCodeNegative: envelope.set("code", Value(-54)); break;
    // Keeps the key with a null under it, unlike the default below, which removes the key: a
    // reader may treat the two differently.
    case ErrorCodeNull: envelope.set("code", Value()); break;
    default: envelope.erase("code"); break;
    }
}

} // namespace

std::span<const HostileModeInfo> hostileModes() { return kModes; }

const HostileModeInfo& info(HostileMode mode) { return kModes[static_cast<size_t>(mode)]; }

std::optional<HostileMode> hostileModeNamed(std::string_view name) {
    for (const HostileModeInfo& mode : kModes)
        if (name == mode.name) return mode.mode;
    return std::nullopt;
}

// None tells the caller to keep its own text. The parse comes before the look at the mode, so a
// text that is no JSON object gives none in AsSent as well.
std::optional<std::string> rewriteReply(HostileMode mode, std::string_view text) {
    std::optional<Value> envelope = JSONValue(text);
    if (!envelope || !envelope->isDictionary()) return std::nullopt;
    // Hands back the text received instead of writing the tree out again, so spacing, escapes and
    // number forms stay byte for byte as the forum sent them.
    if (info(mode).family == HostileFamily::AsSent || info(mode).family == HostileFamily::AdRefresh)
        return std::string(text);
    if (info(mode).family == HostileFamily::Errors) {
        refuse(mode, envelope->mutableDictionary());
        return JSONRepresentation(*envelope);
    }
    // Shared by the four keys below, so they draw on one budget in the order listed: if "data"
    // uses it up, the later keys keep the strings and lists that would have had to grow.
    Rewriter rewriter(mode, text.size());
    for (const char* key : {"data", "pm_notices", "sub_notices", "ads"})
        if (Value* value = envelope->mutableDictionary().find(key)) rewriter.rewrite(*value);
    return JSONRepresentation(*envelope);
}

void rewriteAdPageHeaders(HostileMode mode, HTTPHeaders& headers) {
    const char* refresh = nullptr;
    switch (mode) {
    case AdRefreshZero: refresh = "0"; break;
    case AdRefreshMinusOne: refresh = "-1"; break;
    case AdRefreshLong: refresh = "1e10"; break;
    case AdRefreshHuge: refresh = "1e300"; break;
    case AdRefreshInfinite: refresh = "inf"; break;
    case AdRefreshNaN: refresh = "NaN"; break;
    case AdRefreshWord: refresh = "soon"; break;
    // Leaves before the header is touched, so in the other modes a refresh rate set by the forum
    // itself goes through.
    default: return;
    }
    headers.set("X-Adk-Refresh-Rate", refresh);
}

} // namespace zd::test
