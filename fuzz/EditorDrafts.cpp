#include "fuzz/EditorDrafts.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace zd::fuzz {

namespace {

// --- The bytes ---------------------------------------------------------------------

// The input's bytes, read in turn. A long paragraph takes its words from a
// generator seeded by two of them, so one input holds a pasted article
// without spending a byte a word, and a mutation of the seed gives another.
class Bytes {
public:
    Bytes(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    static Bytes seeded(unsigned seed) {
        Bytes bytes(nullptr, 0);
        bytes.state_ = 0x9E3779B9u ^ (seed * 0x85EBCA6Bu);
        return bytes;
    }
    bool empty() const { return at_ >= size_ && state_ == 0; }
    // Zero past the input's end.
    unsigned next() {
        if (state_ != 0) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 17;
            state_ ^= state_ << 5;
            return state_ >> 24;
        }
        return at_ < size_ ? data_[at_++] : 0;
    }
    // The rest of the bytes, up to a NUL (and past it).
    std::string part() {
        std::string out;
        while (at_ < size_ && data_[at_] != 0) out += char(data_[at_++]);
        if (at_ < size_) ++at_;
        return out;
    }

private:
    const std::uint8_t* data_;
    size_t size_, at_ = 0;
    std::uint32_t state_ = 0;
};

template <typename T, size_t N> const T& pick(const T (&table)[N], unsigned byte) { return table[byte % N]; }
const std::string& pick(const std::vector<std::string>& list, unsigned byte) { return list[byte % list.size()]; }

// --- What people write -------------------------------------------------------------

// The scripts a draft's paragraph is written in, each with its words.
enum class Tongue { Latin, Hebrew, PointedHebrew, Arabic, ArabicHarakat, Thai, Lao, Devanagari, Vietnamese, Chinese, Emoji };

// A paragraph's script: most in those the forums are read in most, every
// one often.
constexpr Tongue kTongues[] = {
    Tongue::Latin, Tongue::Latin,  Tongue::Latin,         Tongue::Hebrew,     Tongue::Hebrew,     Tongue::PointedHebrew,
    Tongue::Arabic, Tongue::Arabic, Tongue::ArabicHarakat, Tongue::Thai,       Tongue::Thai,       Tongue::Lao,
    Tongue::Devanagari, Tongue::Vietnamese, Tongue::Chinese, Tongue::Emoji,
};
// A reply's: right-to-left most often, then the others.
constexpr Tongue kReplyTongues[] = {Tongue::Hebrew, Tongue::Hebrew, Tongue::PointedHebrew, Tongue::Arabic,
                                    Tongue::ArabicHarakat, Tongue::Thai, Tongue::Latin, Tongue::Devanagari};

struct Words {
    std::vector<std::string> words;
    // Whether words stand apart; Thai, Lao and Chinese run on, with a
    // space (or the script's own mark) only between phrases.
    bool spaced = true;
    // What ends a phrase or a sentence, after a word.
    std::vector<std::string> stops;
    // Its digits, where it has its own that people use.
    std::vector<std::string> numbers;
};

const std::vector<std::string> kLatinStops = {", ", ". ", "! ", "? ", "... ", ": ", "?! ", " - ", "; ", "!!! "};

// Vietnamese is typed with its marks composed or, by many keyboards, apart.
std::vector<std::string> decomposed(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    for (const std::string& word : words) {
        gchar* apart = g_utf8_normalize(word.data(), gssize(word.size()), G_NORMALIZE_NFD);
        out.emplace_back(apart);
        g_free(apart);
    }
    return out;
}

const Words& wordsOf(Tongue tongue, bool marksApart = false) {
    static const Words latin{
        {"hello", "world", "the", "a", "thread", "post", "reply", "thanks", "I", "think", "this", "is", "great",
         "but", "not", "sure", "about", "that", "wrote", "see", "my", "last", "ok", "lol", "yes", "no", "anyone",
         "know", "how", "to", "fix", "it", "works", "for", "me", "update", "version", "forum", "Hello", "Latin",
         "line", "first", "again", "please", "read", "rules", "before", "posting", "same", "problem", "here",
         "any", "ideas", "phone", "app", "login", "password", "settings", "page", "link", "below", "quote",
         "edit", "moderator", "welcome", "new", "member", "Dana", "Moshe", "Ahmed", "Somchai", "Zendrel", "don't",
         "it's", "I'm", "e-mail", "well-known", "OK", "café", "naïve", "über", "Straße", "señor", "déjà", "vu",
         "straightforward", "unfortunately", "internationalization"},
        true, kLatinStops, {}};
    static const Words hebrew{
        {"שלום", "עולם", "תודה", "רבה", "בשנת", "נפגשנו", "אני", "חושב", "שזה", "רעיון", "טוב", "מאוד", "לא", "כן",
         "מה", "איך", "למה", "היום", "אתמול", "מחר", "ירושלים", "תל־אביב", "אפשר", "בבקשה", "חבר", "חברים",
         "הפורום", "הודעה", "תגובה", "של", "על", "עם", "זה", "גם", "רק", "עוד", "יותר", "צה״ל", "ארה״ב", "כתב:",
         "בעיה", "פתרון", "מצאתי", "הקישור", "עובד", "לי", "בטלפון", "גרסה", "חדשה", "ו־", "שנה", "ה׳", "מנהל",
         "האתר", "להתראות"},
        true, kLatinStops, {}};
    static const Words pointedHebrew{
        {"שָׁלוֹם", "תּוֹדָה", "יֶלֶד", "סֵפֶר", "מַיִם", "בַּיִת", "עִבְרִית", "אֶרֶץ", "יִשְׂרָאֵל", "בְּרֵאשִׁית",
         "בָּרָא", "אֱלֹהִים", "אֵת", "הַשָּׁמַיִם", "וְאֵת", "הָאָרֶץ", "לְהִתְרָאוֹת", "שַׁבָּת", "חַג", "שָׂמֵחַ",
         "כְּתַבְתֶּם", "וַיֹּאמֶר", "מֹשֶׁה", "שׁוּב", "לֹא", "כֵּן"},
        true, kLatinStops, {}};
    static const std::vector<std::string> arabicStops = {"، ", ". ", "؟ ", "! ", "؛ ", ": ", "... "};
    static const std::vector<std::string> arabicNumbers = {"٤٥", "١٢٣", "٢٠٢٤", "٣", "۴۵", "١٫٥", "١٠٠٪"};
    static const Words arabic{
        {"مرحبا", "بالعالم", "شكرا", "كيف", "حالك", "أنا", "هذا", "الموضوع", "منتدى", "رد", "رسالة", "جميل", "جدا",
         "اليوم", "غدا", "نعم", "لا", "في", "من", "على", "إلى", "مع", "عن", "السلام", "عليكم", "الحمد", "لله", "إن",
         "شاء", "الله", "المشكلة", "الحل", "الرابط", "يعمل", "عندي", "الهاتف", "الإصدار", "الجديد", "ههههه",
         "سلام", "ممنون", "می‌خواهم", "کتاب‌ها", "خانه‌ام", "فارسی", "لـ", "مـرحـبـا", "لأن", "لا"},
        true, arabicStops, arabicNumbers};
    static const Words arabicHarakat{
        {"مَرْحَبًا", "شُكْرًا", "السَّلَامُ", "عَلَيْكُمْ", "كِتَابٌ", "اللُّغَةُ", "الْعَرَبِيَّةُ", "بِسْمِ", "اللَّهِ",
         "الرَّحْمَٰنِ", "الرَّحِيمِ", "مُحَمَّدٌ", "قَالَ", "عِلْمٌ", "إِنْ", "شَاءَ", "جَمِيلٌ", "جِدًّا", "مَدْرَسَةٌ",
         "يَوْمٌ", "سَعِيدٌ", "أَهْلًا", "وَسَهْلًا"},
        true, arabicStops, arabicNumbers};
    static const Words thai{
        {"น้ำ", "ค่ำ", "ต่ำ", "ทำงาน", "สำคัญ", "ภาษาไทย", "สวัสดี", "ครับ", "ค่ะ", "ขอบคุณ", "กำลัง", "ฉัน", "ดื่ม",
         "เย็น", "น้ำตาล", "ที่นี่", "ไม่", "ได้", "เป็น", "อยู่", "กับ", "และ", "ของ", "คน", "วันนี้", "พรุ่งนี้",
         "อากาศ", "ร้อน", "มาก", "กิน", "ข้าว", "แล้ว", "หรือ", "ยัง", "เมื่อวาน", "ประเทศ", "กรุงเทพ", "รถไฟ",
         "โทรศัพท์", "คอมพิวเตอร์", "ช่วย", "ด้วย", "ทำไม", "อย่างไร", "จำ", "คำ", "นำ", "ซ้ำ", "ต้อง", "เรื่อง",
         "ผู้", "ใหม่", "ใช้", "เขียน", "อ่าน", "ดี", "สนุก", "กระทู้", "ตอบ", "555", "ดีๆ", "เด็กๆ", "ก็", "จะ",
         "ค้ำ", "ย้ำ", "ช้ำ", "น้ำใจ"},
        false, {" ", " ", " ", "ๆ ", "! ", "? ", "... "}, {"๑๒๓", "๒๕๖๗"}};
    static const Words lao{
        {"ນ້ຳ", "ຄ່ຳ", "ຕ່ຳ", "ສະບາຍດີ", "ຂອບໃຈ", "ພາສາລາວ", "ເຮັດວຽກ", "ຄຳ", "ລາວ", "ປະເທດ", "ເຂົ້າ", "ກິນ", "ໄປ",
         "ມາ", "ບໍ່", "ແມ່ນ", "ຫຼາຍ", "ນ້ອຍ", "ວຽງຈັນ", "ໝູ່", "ດີ", "ມື້ນີ້", "ຂ້ອຍ", "ເຈົ້າ", "ທຳ", "ນຳ"},
        false, {" ", " ", "! ", "? ", "ໆ "}, {"໑໒໓"}};
    static const Words devanagari{
        {"नमस्ते", "दुनिया", "हिंदी", "भाषा", "धन्यवाद", "क्या", "है", "मैं", "आप", "कैसे", "हैं", "अच्छा", "पानी",
         "किताब", "प्रश्न", "उत्तर", "समस्या", "कृपया", "ज़रूर", "स्वागत", "शुभ", "रात्रि", "मंच", "संदेश", "श्री",
         "क्षमा", "त्रुटि", "ठीक", "हूँ", "और", "में", "नहीं"},
        true, {"। ", ", ", "? ", "! ", "॥ "}, {"२०२४", "१२३"}};
    static const std::vector<std::string> vietnamese = {
        "Tiếng", "Việt", "xin", "chào", "cảm", "ơn", "người", "được", "không", "những", "thành", "phố", "Hà", "Nội",
        "học", "trường", "nước", "đường", "diễn", "đàn", "bài", "viết", "trả", "lời", "ý", "kiến", "tuyệt", "vời",
        "chúc", "mừng", "mọi", "bạn", "mình", "rất", "vui", "hôm", "nay", "ạ", "Nguyễn", "thế", "giới"};
    static const Words vietnameseComposed{vietnamese, true, kLatinStops, {}};
    static const Words vietnameseApart{decomposed(vietnamese), true, kLatinStops, {}};
    static const Words chinese{
        {"你好", "世界", "中文", "论坛", "谢谢", "我们", "今天", "天气", "很好", "问题", "回复", "没有", "什么", "时候",
         "可以", "朋友", "北京", "的", "了", "是", "我", "你", "他", "这个", "一个", "帖子", "楼主", "支持", "哈哈哈",
         "手机", "版本"},
        false, {"，", "。", "！", "？", "、", "：", "……", " "}, {}};
    static const Words emoji{
        {"😀", "😂", "❤️", "👍", "👍🏽", "👋🏻", "🙏🏾", "✌🏿", "👨‍👩‍👧‍👦", "👩‍👩‍👦", "👨‍👧", "👩‍💻", "🤦‍♂️", "🏳️‍🌈",
         "🇮🇱", "🇹🇭", "🇻🇳", "🇺🇸", "🇯🇵", "1️⃣", "🎉", "😅", "🙂", "☺️", "😂😂😂", "🔥", "💯", "👏🏼👏🏼"},
        true, {" ", " ", "! "}, {}};
    switch (tongue) {
    case Tongue::Latin: return latin;
    case Tongue::Hebrew: return hebrew;
    case Tongue::PointedHebrew: return pointedHebrew;
    case Tongue::Arabic: return arabic;
    case Tongue::ArabicHarakat: return arabicHarakat;
    case Tongue::Thai: return thai;
    case Tongue::Lao: return lao;
    case Tongue::Devanagari: return devanagari;
    case Tongue::Vietnamese: return marksApart ? vietnameseApart : vietnameseComposed;
    case Tongue::Chinese: return chinese;
    case Tongue::Emoji: return emoji;
    }
    return latin;
}

// What forum posts hold beside words.
const std::vector<std::string> kNumbers = {
    "42", "2024", "15:30", "12/05/2024", "2024-05-12", "3.5", "1,000", "50%", "$25", "₪50", "€10", "#1",
    "+972-3-1234567", "v2.1.3", "10x", "7", "100", "0.5", "1st", "(1)", "2)", "4/5", "24/7"};
const std::vector<std::string> kEmoticons = {":(", ":)", ":D", ";)", ":-)", ":P", "^^", "<3", "xD", "(:", "):", ":'(", ":/", "o_O", "=)"};
const std::vector<std::string> kAddresses = {
    "https://example.com/forum/showthread.php?t=1234&page=2", "www.example.org", "http://he.wikipedia.org/wiki/שלום",
    "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "example.com", "dana@example.com",
    "https://ar.wikipedia.org/wiki/مرحبا", "https://th.wikipedia.org/wiki/ภาษาไทย",
    "http://forum.example.net/index.php?topic=5521.msg40712#msg40712", "ftp://files.example.com/pub/", "@Dana",
    "https://example.com/a/very/long/path/to/some/page/that/people/paste/without/thinking/about/it.html?utm_source=share&utm_medium=app"};
// What a word is wrapped in: quotes and brackets as the scripts use them.
const std::pair<const char*, const char*> kWrappers[] = {
    {"\"", "\""}, {"(", ")"}, {"“", "”"}, {"«", "»"}, {"[", "]"}, {"'", "'"}, {"„", "“"}, {"‘", "’"}, {"「", "」"},
    {"(", ""}, {"", ")"}, {"*", "*"}, {"[b]", "[/b]"}, {"(", ")."}, {"\"", "\","}, {"׳", "׳"}};

// A word held: its last letter repeated as people stretch it ("nooo",
// "ค่าาาา", "هههههه"), without the marks on it; an emoji repeated whole.
std::string stretched(const std::string& word, unsigned times) {
    std::string letter = word;
    for (const char* at = word.data(); at < word.data() + word.size(); at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        if (c >= 0x2000) break; // an emoji, a symbol or a CJK word: whole
        if (!g_unichar_ismark(c)) letter.assign(at, size_t(g_utf8_next_char(at) - at));
    }
    std::string out = word;
    for (unsigned i = 0; i < times; ++i) out += letter;
    return out;
}

// The tongue a piece of a mixed paragraph comes from: beside right-to-left
// or Asian words, Latin; beside Latin, any.
Tongue neighbour(Tongue tongue, unsigned byte) {
    if (tongue != Tongue::Latin && byte % 4 != 0) return Tongue::Latin;
    return pick(kTongues, byte / 4);
}

// One word or piece of a paragraph in `tongue`, chosen by two bytes.
std::string piece(Tongue tongue, bool marksApart, unsigned chosen, unsigned detail, Bytes& bytes) {
    const Words& words = wordsOf(tongue, marksApart);
    if (chosen < 150) return pick(words.words, chosen + 150 * detail);
    if (chosen < 172) {
        const Tongue other = neighbour(tongue, detail);
        return pick(wordsOf(other, marksApart).words, bytes.next());
    }
    if (chosen < 192) {
        if (!words.numbers.empty() && detail % 3 == 0) return pick(words.numbers, detail / 3);
        return pick(kNumbers, detail);
    }
    if (chosen < 204) return pick(kEmoticons, detail);
    if (chosen < 214) return pick(wordsOf(Tongue::Emoji).words, detail);
    if (chosen < 222) return pick(kAddresses, detail);
    if (chosen < 246) {
        const auto& [open, close] = pick(kWrappers, detail);
        return open + pick(words.words, bytes.next()) + close;
    }
    // A held letter, a word or a laugh: a few letters more, now and then
    // a few hundred.
    static const std::vector<std::string> held = {"haha", "ههه", "555", "!!", "??", "hmm", "noo", "יאללה", "😂", "...", "ok", "lol"};
    const unsigned times = detail < 240 ? 2 + detail % 12 : (detail - 239) * 20;
    return stretched(chosen < 252 ? pick(words.words, bytes.next()) : pick(held, bytes.next()), times);
}

// A paragraph of `count` pieces in `tongue`, with the joints between them
// (a space, none in Thai and Lao, punctuation).
std::string paragraph(Bytes& bytes, Tongue tongue, size_t count, size_t mostBytes) {
    const Words& words = wordsOf(tongue);
    const bool marksApart = bytes.next() % 2 == 0;
    std::string out;
    // Words end with the input's bytes: a shorter input, a shorter text.
    for (size_t i = 0; i < count && out.size() < mostBytes && !bytes.empty(); ++i) {
        const unsigned chosen = bytes.next(), detail = bytes.next(), joint = bytes.next() % 16;
        out += piece(tongue, marksApart, chosen, detail, bytes);
        if (i + 1 == count) {
            if (joint >= 12) out += pick(words.stops, joint).substr(0, pick(words.stops, joint).find(' '));
            break;
        }
        if (joint < 10) out += words.spaced ? " " : "";
        else if (joint < 12) out += " ";
        else out += pick(words.stops, joint);
    }
    return out.substr(0, std::min(out.size(), mostBytes + 64));
}

// The draft's line breaks: mostly LF, a blank line between paragraphs, CR LF
// where it was pasted from another system.
const char* const kBreaks[] = {"\n", "\n", "\n", "\n", "\n\n", "\n\n", "\r\n", "\r\n\r\n"};

// A paragraph whose length the next byte chooses: a line, a few lines, or a
// pasted article of kilobytes whose words come from a seeded generator.
std::string someParagraph(Bytes& bytes, Tongue tongue, size_t mostBytes) {
    const unsigned length = bytes.next();
    if (length < 160) return paragraph(bytes, tongue, 1 + length % 12, mostBytes);
    if (length < 232) return paragraph(bytes, tongue, 12 + length % 40, mostBytes);
    Bytes article = Bytes::seeded(bytes.next() << 8 | bytes.next());
    return paragraph(article, tongue, size_t(-1), std::min<size_t>(mostBytes, 1024 * (1 + (length - 232) % 6)));
}

constexpr size_t kMostDraftBytes = 12 * 1024;

// Who is quoted.
const char* const kNames[] = {"Dana", "Moshe", "Ahmed", "Somchai", "Lan", "admin", "דנה", "أحمد"};

// A draft: paragraphs of their own scripts, a reply quoting a post, or a
// pasted article. A quoted post may hold a NEL where a forum's "…" was
// read as Latin-1.
std::string draft(Bytes& bytes) {
    const unsigned shape = bytes.next() % 8;
    const char* lineBreak = pick(kBreaks, bytes.next());
    std::string text;
    auto room = [&] { return kMostDraftBytes - std::min(kMostDraftBytes, text.size()); };
    auto paragraphs = [&](const auto& tongues, size_t count) {
        for (size_t i = 0; i < count && room() > 0 && !bytes.empty(); ++i) {
            if (!text.empty()) text += bytes.next() % 8 == 0 ? pick(kBreaks, bytes.next()) : lineBreak;
            text += someParagraph(bytes, pick(tongues, bytes.next()), room());
        }
    };
    // A quoted post as the forum sent it: now and then a Windows-1252 "…"
    // read as Latin-1 (a NEL), or a post in a legacy code page read as
    // UTF-8 (every letter beyond ASCII broken).
    auto quoted = [&](const std::string& post) {
        const unsigned misread = bytes.next() % 8;
        if (misread > 1) return post;
        std::string read;
        const char* const end = post.data() + post.size();
        for (const char* at = post.data(); at < end;) {
            const char* next = g_utf8_next_char(at);
            if (misread == 0 && std::string_view(at, size_t(end - at)).starts_with("...")) {
                read += "\u0085";
                next = at + 3;
            } else if (misread == 1 && static_cast<unsigned char>(*at) >= 0x80) {
                read += "\uFFFD";
            } else {
                read.append(at, size_t(next - at));
            }
            at = next;
        }
        return read;
    };
    switch (shape) {
    case 0:
    case 1:
    case 2:
    case 3: paragraphs(kTongues, 1 + bytes.next() % 5); break;
    case 4:
    case 5: {
        // [quote="Dana"]the post[/quote], then the reply.
        const unsigned style = bytes.next();
        const Tongue quotedTongue = style < 160 ? Tongue::Latin : pick(kTongues, style);
        text += std::string("[quote=\"") + pick(kNames, style) + "\"]" + (style % 2 ? lineBreak : "");
        for (unsigned i = 0, n = 1 + bytes.next() % 2; i < n; ++i) {
            if (i > 0) text += lineBreak;
            text += quoted(someParagraph(bytes, quotedTongue, room() / 2));
        }
        text += std::string(style % 2 ? lineBreak : "") + "[/quote]" + lineBreak;
        paragraphs(kReplyTongues, 1 + bytes.next() % 3);
        break;
    }
    case 6: {
        // Dana wrote:
        // > the post
        const unsigned style = bytes.next();
        text += std::string(pick(kNames, style)) + " wrote:" + lineBreak;
        for (unsigned i = 0, n = 1 + bytes.next() % 3; i < n; ++i)
            text += "> " + quoted(someParagraph(bytes, style < 128 ? Tongue::Latin : pick(kTongues, style), room() / 2)) + lineBreak;
        paragraphs(kReplyTongues, 1 + bytes.next() % 3);
        break;
    }
    default: {
        // A pasted article, its lines broken however the program it came
        // from breaks them, then maybe a word of one's own.
        const Tongue tongue = pick(kTongues, bytes.next());
        static const char* const pastedBreaks[] = {"\n", "\r\n", "\n\n", "\u2028", "\v", "\r\n"};
        const char* pastedBreak = pick(pastedBreaks, bytes.next());
        for (unsigned i = 0, n = 1 + bytes.next() % 3; i < n && room() > 0; ++i) {
            if (i > 0) text += pastedBreak;
            Bytes article = Bytes::seeded(bytes.next() << 8 | bytes.next());
            text += paragraph(article, tongue, size_t(-1), std::min<size_t>(room(), 512 + 1024 * (bytes.next() % 6)));
        }
        if (bytes.next() % 2) paragraphs(kReplyTongues, 1);
        break;
    }
    }
    return text;
}

// A field's text: a subject (maybe "Re: " a thread's), a search, or a
// line pasted past the field's 4 KB.
std::string fieldText(Bytes& bytes) {
    const unsigned shape = bytes.next();
    const Tongue tongue = pick(kTongues, bytes.next());
    switch (shape % 8) {
    case 0:
    case 1:
    case 2:
    case 3: return (shape & 8 ? "Re: " : "") + paragraph(bytes, tongue, 1 + bytes.next() % 10, 256);
    case 4:
    case 5: return paragraph(bytes, tongue, 1 + bytes.next() % 3, 128);
    default: {
        static const Tongue pasted[] = {Tongue::Hebrew, Tongue::Arabic, Tongue::Hebrew, Tongue::Latin,
                                        Tongue::Thai,   Tongue::ArabicHarakat, Tongue::Chinese, Tongue::Devanagari};
        Bytes article = Bytes::seeded(bytes.next() << 8 | bytes.next());
        return (shape & 8 ? "Re: " : "") + paragraph(article, pick(pasted, shape / 16), size_t(-1), 4200 + 512 * (bytes.next() % 8));
    }
    }
}

// What is typed at once: words of one script (with the space after them),
// a line break, punctuation, an emoticon, an emoji, a number.
std::string typed(Bytes& bytes, unsigned count) {
    const Tongue tongue = pick(kTongues, bytes.next());
    const Words& words = wordsOf(tongue, bytes.next() % 2);
    std::string out;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned chosen = bytes.next();
        if (chosen < 150) out += pick(words.words, bytes.next()) + (words.spaced ? " " : "");
        else if (chosen < 175) out += pick(words.words, bytes.next());
        else if (chosen < 190) out += "\n";
        else if (chosen < 205) out += " ";
        else if (chosen < 220) out += pick(words.stops, bytes.next());
        else if (chosen < 232) out += pick(kEmoticons, bytes.next());
        else if (chosen < 244) out += pick(wordsOf(Tongue::Emoji).words, bytes.next());
        else out += pick(kNumbers, bytes.next());
    }
    return out;
}

// What is pasted: a sentence, paragraphs, an address, or an article.
std::string pasted(Bytes& bytes) {
    const unsigned shape = bytes.next();
    const Tongue tongue = pick(kTongues, bytes.next());
    if (shape < 128) return paragraph(bytes, tongue, 1 + shape % 16, 1024);
    if (shape < 192) {
        std::string out = someParagraph(bytes, tongue, 1024);
        for (unsigned i = 0, n = 1 + shape % 3; i < n; ++i)
            out += pick(kBreaks, bytes.next()) + someParagraph(bytes, pick(kTongues, bytes.next()), 1024);
        return out;
    }
    if (shape < 224) return pick(kAddresses, bytes.next());
    Bytes article = Bytes::seeded(bytes.next() << 8 | bytes.next());
    return paragraph(article, tongue, size_t(-1), 1024 * (1 + shape % 4));
}

// --- Pieces no person types as they are ------------------------------------------

const std::vector<std::string>& hostilePieces() {
    static const std::vector<std::string> pieces = {
        // Latin, Hebrew, Arabic with its harakat, digits of both kinds.
        "a", "word", "Zendrel", "W",
        "\u05E9\u05DC\u05D5\u05DD", "\u05D0",
        "\u0645\u0631\u062D\u0628\u0627", "\u0628", "\u0628\u0650", "\u064E", "\u0651\u064E",
        "7", "2024", "\u0663", "\u0664\u0665", "\u06F4",
        // Thai with tone marks, combining marks, Chinese, an emoji and a joiner.
        "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", "\u0E01\u0E48", "\u0E19\u0E49\u0E33",
        "e\u0301", "\u0301", "\u0308\u0323",
        "\u4E2D", "\u4E2D\u6587\u5B57", "\U0001F600", "\u200D",
        // Blanks and every kind of break.
        " ", "  ", "\t", "\n", "\r", "\r\n", "\u2028", "\u2029", "\u0085", "\v", "\f",
        // Controls and bytes that are no UTF-8.
        std::string(1, '\0'), "\x01", "\x1F", "\x7F",
        "\xC3", "\x80", "\xE2\x80", "\xF0\x9F\x98", "\xFF", "\xED\xA0\x80", "\xC0\xAF",
        // The bidirectional controls.
        "\u202A", "\u202B", "\u202D", "\u202E", "\u202C", "\u2066", "\u2067", "\u2068", "\u2069",
        "\u200E", "\u200F", "\u061C",
        // Punctuation and brackets.
        ".", ",", "(", ")", "[", "]", "\u00AB", "\u00BB", "-", "!", "?", "\"", "{", "}", "<", ">", "\u2026",
    };
    return pieces;
}

// A piece, or a run of one: a byte with its top bit set is followed by
// how many times (up to 257: hundreds of bytes without a break).
void appendPieces(Bytes& bytes, size_t count, std::string& out) {
    for (size_t i = 0; i < count && !bytes.empty(); ++i) {
        const unsigned chosen = bytes.next();
        const std::string& piece = hostilePieces()[(chosen & 0x7F) % hostilePieces().size()];
        size_t times = chosen & 0x80 ? 2 + size_t(bytes.next()) : 1;
        times = std::min(times, (kMostDraftBytes - std::min(kMostDraftBytes, out.size())) / piece.size());
        for (size_t t = 0; t < times; ++t) out += piece;
    }
}

// --- Sizes and steps ---------------------------------------------------------------

constexpr unsigned kActions = 12;
constexpr size_t kMostSteps = 40;

// Hostile inputs try text areas of none, of a pixel, of a letter (a field
// no narrower than its caret's bar and the room beside it).
constexpr CGFloat kHostileViewWidths[] = {10, 16, 17, 18, 20, 24, 30, 40, 60, 90, 130, 180, 240, 300, 320};
constexpr CGFloat kHostileFieldWidths[] = {4, 8, 16, 20, 30, 44, 60, 90, 130, 180, 240, 320};
constexpr CGFloat kHostileViewHeights[] = {40, 100, 200};
constexpr CGFloat kHostileFontSizes[] = {17, 12, 24};
// Ordinary ones the phone's and the tablet's editors, and narrower ones
// where a few words wrap as a screenful does.
constexpr CGFloat kViewWidths[] = {320, 320, 480, 768, 304, 240, 180, 130, 90, 60, 40, 24};
constexpr CGFloat kFieldWidths[] = {300, 200, 160, 120, 90, 60, 44, 30, 16, 4};
constexpr CGFloat kViewHeights[] = {200, 460, 100, 40};
constexpr CGFloat kFontSizes[] = {17, 15, 12, 24};

struct Widths {
    std::function<CGFloat(unsigned)> view, field;
};

std::vector<Step> steps(Bytes& bytes, const Widths& widths, const std::function<std::string(Bytes&, Step&)>& text) {
    std::vector<Step> out;
    while (!bytes.empty() && out.size() < kMostSteps) {
        const unsigned chosen = bytes.next();
        Step step;
        step.action = Action(chosen % kActions);
        step.count = 1 + (chosen / kActions) % 4;
        switch (step.action) {
        case Action::Type:
        case Action::Paste: step.text = text(bytes, step); break;
        case Action::Backspace:
            // Held down, it takes a word or a line.
            if (step.count == 4) step.count += bytes.next() % 24;
            break;
        case Action::Select:
        case Action::Tap:
            step.a = bytes.next();
            step.b = bytes.next();
            break;
        case Action::Width: {
            const unsigned width = bytes.next();
            step.viewWidth = widths.view(width);
            step.fieldWidth = widths.field(width);
            break;
        }
        default: break;
        }
        out.push_back(std::move(step));
    }
    return out;
}

const char* const kActionNames[] = {"type", "paste", "backspace", "select", "left", "right",
                                    "up",   "down",  "home",      "end",    "tap",  "width"};

Script readWritten(Bytes& bytes) {
    Script s;
    s.kind = Kind::Written;
    const std::string sizes = bytes.part();
    double view = 320, height = 200, font = 17, field = 320;
    std::sscanf(sizes.c_str(), "%lf %lf %lf %lf", &view, &height, &font, &field);
    s.viewWidth = view, s.viewHeight = height, s.fontSize = font, s.fieldWidth = field;
    s.text = bytes.part();
    s.fieldText = bytes.part();
    while (!bytes.empty() && s.steps.size() < kMostSteps) {
        const std::string part = bytes.part();
        const size_t space = part.find(' ');
        const std::string name = part.substr(0, space), rest = space == std::string::npos ? "" : part.substr(space + 1);
        const auto named = std::find(std::begin(kActionNames), std::end(kActionNames), name);
        if (named == std::end(kActionNames)) continue;
        Step step;
        step.action = Action(named - std::begin(kActionNames));
        step.exact = true;
        unsigned first = 1, second = 0;
        std::sscanf(rest.c_str(), "%u %u", &first, &second);
        switch (step.action) {
        case Action::Type:
        case Action::Paste: step.text = rest; break;
        case Action::Select:
        case Action::Tap:
            step.a = first;
            step.b = second;
            break;
        case Action::Width:
            step.viewWidth = first;
            step.fieldWidth = second;
            break;
        default: step.count = std::max(1u, first); break;
        }
        s.steps.push_back(std::move(step));
    }
    return s;
}

} // namespace

Script readScript(const std::uint8_t* data, size_t size) {
    Bytes bytes(data, size);
    const unsigned kind = bytes.next();
    if (kind == 0xFF) return readWritten(bytes);
    Script s;
    if (kind >= 0xE0) {
        s.kind = Kind::Hostile;
        s.viewWidth = pick(kHostileViewWidths, bytes.next());
        s.fieldWidth = pick(kHostileFieldWidths, bytes.next());
        const unsigned shape = bytes.next();
        s.viewHeight = pick(kHostileViewHeights, shape);
        s.fontSize = pick(kHostileFontSizes, shape / 3);
        appendPieces(bytes, bytes.next() % 24, s.text);
        s.fieldText = s.text;
        const Widths widths{[](unsigned b) { return pick(kHostileViewWidths, b); },
                            [](unsigned b) { return pick(kHostileFieldWidths, b); }};
        s.steps = steps(bytes, widths, [](Bytes& b, Step& step) {
            std::string text;
            appendPieces(b, step.count, text);
            return text;
        });
        return s;
    }
    s.viewWidth = pick(kViewWidths, bytes.next());
    s.fieldWidth = pick(kFieldWidths, bytes.next());
    const unsigned shape = bytes.next();
    s.viewHeight = pick(kViewHeights, shape);
    s.fontSize = pick(kFontSizes, shape / 4);
    s.text = draft(bytes);
    s.fieldText = fieldText(bytes);
    const Widths widths{[](unsigned b) { return pick(kViewWidths, b); }, [](unsigned b) { return pick(kFieldWidths, b); }};
    s.steps = steps(bytes, widths, [](Bytes& b, Step& step) { return step.action == Action::Type ? typed(b, step.count) : pasted(b); });
    return s;
}

std::string written(const Script& s) {
    char sizes[96];
    std::snprintf(sizes, sizeof sizes, "%g %g %g %g", s.viewWidth, s.viewHeight, s.fontSize, s.fieldWidth);
    std::string out = "\xFF" + std::string(sizes) + '\0' + s.text + '\0' + s.fieldText + '\0';
    for (const Step& step : s.steps) {
        out += kActionNames[int(step.action)];
        switch (step.action) {
        case Action::Type:
        case Action::Paste: out += " " + step.text; break;
        case Action::Select:
        case Action::Tap: out += " " + std::to_string(step.a) + " " + std::to_string(step.b); break;
        case Action::Width: out += " " + std::to_string(int(step.viewWidth)) + " " + std::to_string(int(step.fieldWidth)); break;
        default: out += " " + std::to_string(step.count); break;
        }
        out += '\0';
    }
    return out;
}

std::string shownText(std::string_view text, size_t most) {
    std::string out;
    const std::string_view part = text.substr(0, most);
    for (const char* at = part.data(); at < part.data() + part.size();) {
        const char* next = g_utf8_find_next_char(at, part.data() + part.size());
        if (!next) next = part.data() + part.size();
        const gunichar c = g_utf8_get_char_validated(at, next - at);
        char escape[16];
        if (c == gunichar(-1) || c == gunichar(-2)) {
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(static_cast<unsigned char>(*at)));
            out += escape;
            next = at + 1;
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == '\\' || g_unichar_type(c) == G_UNICODE_FORMAT) {
            std::snprintf(escape, sizeof escape, c < 0x80 ? "\\x%02X" : "\\u%04X", unsigned(c));
            out += escape;
        } else {
            out.append(at, size_t(next - at));
        }
        at = next;
    }
    return text.size() > most ? out + "... (" + std::to_string(text.size()) + " bytes)" : out;
}

std::string shownAround(std::string_view text, size_t byte) {
    byte = std::min(byte, text.size());
    size_t from = byte, to = byte;
    for (int i = 0; i < 8 && from > 0; ++i)
        from = size_t(g_utf8_find_prev_char(text.data(), text.data() + from) - text.data());
    for (int i = 0; i < 8 && to < text.size(); ++i) to = size_t(g_utf8_next_char(text.data() + to) - text.data());
    to = std::min(to, text.size());
    return (from > 0 ? "..." : "") + shownText(text.substr(from, byte - from)) + "|" +
           shownText(text.substr(byte, to - byte)) + (to < text.size() ? "..." : "");
}

std::string described(const Script& s) {
    static const char* const kinds[] = {"ordinary", "hostile", "written"};
    char head[160];
    std::snprintf(head, sizeof head, "%s: view %gx%g, font %g, field %g\n", kinds[int(s.kind)], s.viewWidth,
                  s.viewHeight, s.fontSize, s.fieldWidth);
    std::string out = head;
    out += "  draft \"" + shownText(s.text) + "\"\n  field \"" + shownText(s.fieldText) + "\"\n";
    for (const Step& step : s.steps) {
        out += "  " + std::string(kActionNames[int(step.action)]);
        switch (step.action) {
        case Action::Type:
        case Action::Paste: out += " \"" + shownText(step.text) + "\""; break;
        case Action::Select:
        case Action::Tap:
            out += " " + std::to_string(step.a) + " " + std::to_string(step.b) + (step.exact ? "" : " (of 256)");
            break;
        case Action::Width: out += " " + std::to_string(int(step.viewWidth)) + " " + std::to_string(int(step.fieldWidth)); break;
        default: out += " x" + std::to_string(step.count); break;
        }
        out += "\n";
    }
    return out;
}

} // namespace zd::fuzz
