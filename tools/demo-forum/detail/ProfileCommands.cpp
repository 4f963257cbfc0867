// Profiles, photo albums and who is online.
//
// "online" lists the members active in the last quarter of an hour (the
// asking member marked "me") and counts the guests' sessions of that time.
// "get_profile" answers for the signed-in member without "userid": groups on
// add-ons new enough for them, posts, join date (and, on vBulletin, trader
// keys) on older ones; "ban" for a moderator looking at somebody else; the
// avatar limits for the own profile. The table profile_settings holds
// keys that replace or (with a JSON null) remove keys of that reply, so a
// demo or test can shape a member's profile. Uploads ("upload_avatar",
// "upload_photo") are kept in profile_uploads with the picture's size as
// its PNG header tells it; an album photo's picture is kept too (the
// newest within a count and a byte total) and served as it was sent.
// "search" also takes "userid" for a member's threads or posts on phpBB.
#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/BBCode.h"
#include "tools/demo-forum/detail/Records.h"

#include "core/codecs/JSONAdditions.h"

#include <algorithm>

namespace zd::demo {

namespace {

// In seconds: 900. Records.cpp has its own constant of this name and value for post records, so a
// change here alone would make profiles and posts disagree on who is online.
constexpr std::time_t OnlineWindow = 15 * 60;
constexpr std::int64_t PerPageLimit = 100;
constexpr size_t SignatureCharacters = 500;
constexpr std::int64_t MostKeptPhotos = 200;
constexpr std::int64_t MostKeptPhotoBytes = 48 * 1024 * 1024;

// Creates what is not there yet and leaves existing tables alone, so it can run on each request.
// The commands and outside entry points that use these tables call it before their first query, as
// the database may not have them yet.
void ensureTables(Database& db) {
    db.exec("CREATE TABLE IF NOT EXISTS profile_settings (user_id INTEGER NOT NULL, key TEXT NOT NULL, "
            "value TEXT NOT NULL, PRIMARY KEY (user_id, key));"
            "CREATE TABLE IF NOT EXISTS albums (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, title TEXT NOT NULL, "
            "description TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS album_photos (id INTEGER PRIMARY KEY, album_id INTEGER NOT NULL, "
            "caption TEXT NOT NULL DEFAULT '', seed INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS profile_uploads (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, "
            "user_id INTEGER NOT NULL, album_id INTEGER, caption TEXT, file_name TEXT NOT NULL, "
            "width INTEGER NOT NULL, height INTEGER NOT NULL, size INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS album_photo_files (photo_id INTEGER PRIMARY KEY, data BLOB NOT NULL)");
}

// A photo the member sent is shown as sent; a seeded one is drawn.
std::string photoAddress(const Context& ctx, const Statement& row, int idColumn, int seedColumn, int fileColumn) {
    // The columns are passed in because the callers' queries lay them out differently: getAlbums
    // has id, seed and file mark in 5, 6 and 7, getPhotos in 0, 1 and 3. The file mark is nonzero
    // when album_photo_files holds the picture.
    if (row.integer(fileColumn) != 0) return ctx.origin + AlbumPhotoPath + row.text(idColumn) + ".png";
    return ctx.origin + "/images/photo/" + row.text(seedColumn) + ".png";
}

// Drops the oldest uploaded photos, pictures and album entries together,
// beyond the count and the byte total; the newest always stays.
void keepNewestPhotos(Database& db) {
    // Ranks the stored pictures from newest to oldest, with a running byte total that includes the
    // picture itself. With three of 20 MiB the totals are 20, 40 and 60, so the oldest passes 48
    // and its entry goes. Seeded photos have no row in album_photo_files and are not picked.
    db.run("DELETE FROM album_photos WHERE id IN (SELECT photo_id FROM (SELECT photo_id, "
           "ROW_NUMBER() OVER (ORDER BY photo_id DESC) AS place, SUM(LENGTH(data)) OVER (ORDER BY photo_id DESC) AS bytes "
           "FROM album_photo_files) WHERE place > ?1 OR bytes > ?2)",
           MostKeptPhotos, MostKeptPhotoBytes);
    // Finds the pictures by their missing album entry, so it has to come after the DELETE above;
    // in the other order the pictures just dropped from the albums would stay stored.
    db.run("DELETE FROM album_photo_files WHERE photo_id NOT IN (SELECT id FROM album_photos)");
}

// Width and height from a PNG's header; nullopt for anything else.
std::optional<std::pair<int, int>> pngSize(const std::string& bytes) {
    static const std::string signature = "\x89PNG\r\n\x1a\n";
    // 24 bytes cover what is read below: 8 of signature, 4 of chunk length, the letters IHDR, then
    // 4 each for width and height at offsets 16 and 20. The length is tested first, so the
    // compares and reads stay inside the string.
    if (bytes.size() < 24 || bytes.compare(0, signature.size(), signature) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto word = [&](size_t at) {
        std::uint32_t value = 0;
        // PNG numbers are big-endian: 00 00 01 2C becomes 1 * 256 + 44 = 300. The cast to unsigned
        // char keeps a byte above 0x7F from being sign-extended into the higher bits.
        for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<int>(std::min<std::uint32_t>(value, 1u << 30));
    };
    return std::pair{word(16), word(20)};
}

// The first file of that field name wins. The pointer leads into ctx.files, so it is good only
// while those files exist; nullptr covers both a request without files and one without this field.
const UploadedFile* fileNamed(const Context& ctx, std::string_view field) {
    if (!ctx.files) return nullptr;
    for (const UploadedFile& file : *ctx.files)
        if (file.fieldName == field) return &file;
    return nullptr;
}

// Returns the refusal, or nullopt once the row is written. It reads ctx.member without a test, so
// callers run needMember first. Only the name, dimensions and byte count are recorded here;
// uploadPhoto stores the picture's bytes itself.
std::optional<Reply> keepUpload(Context& ctx, std::string_view field, std::string_view kind,
                                std::optional<std::int64_t> album, std::optional<std::string> caption) {
    const UploadedFile* file = fileNamed(ctx, field);
    if (!file) return Reply::failure("Please choose a picture to upload.");
    auto size = pngSize(file->content);
    if (!size) return Reply::failure("The uploaded file is not a picture this forum accepts.");
    ctx.db.run("INSERT INTO profile_uploads (kind, user_id, album_id, caption, file_name, width, height, size) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
               std::string(kind), ctx.member->id, album, caption, file->fileName, size->first, size->second,
               static_cast<std::int64_t>(file->content.size()));
    return std::nullopt;
}

bool newAddon(const Context& ctx) {
    auto atLeast = [&](std::string_view wanted) {
        // Versions as dotted numbers, compared part by part.
        auto parts = [](std::string_view text) {
            std::vector<int> out;
            int value = 0;
            for (char c : text) {
                if (c == '.') {
                    out.push_back(value);
                    value = 0;
                } else if (c >= '0' && c <= '9') {
                    // Parts are compared as numbers, not text, so 1.10 ranks above 1.7: the digits
                    // 1 and 0 give 1 * 10 + 0 = 10. Characters other than digits and dots are
                    // passed over.
                    value = value * 10 + (c - '0');
                }
            }
            out.push_back(value);
            return out;
        };
        std::vector<int> have = parts(ctx.site.version), want = parts(wanted);
        size_t n = std::max(have.size(), want.size());
        // Pads the shorter list with zeros, since a vector that is a prefix of another compares as
        // less: 1.7 becomes 1, 7, 0 and so satisfies 1.7.0.
        have.resize(n);
        want.resize(n);
        return have >= want;
    };
    // The minimum depends on the engine; one not named here needs 1.0.0. The result decides which
    // of two shapes getProfile answers in.
    if (ctx.engineIs("vb")) return atLeast("1.7.0");
    if (ctx.engineIs("phpbb")) return atLeast("1.3.0");
    if (ctx.engineIs("xen") || ctx.engineIs("mybb")) return atLeast("1.1.0");
    return atLeast("1.0.0");
}

void applySettings(Context& ctx, std::int64_t userID, Dictionary& data) {
    auto rows = ctx.db.prepare("SELECT key, value FROM profile_settings WHERE user_id = ?1 ORDER BY key");
    rows.bindAll(userID);
    while (rows.step()) {
        // A stored text that does not parse as JSON is skipped, so the reply keeps the key it
        // already had.
        std::optional<Value> value = JSONFragmentValue(rows.text(1));
        if (!value) continue;
        if (value->isNull()) data.erase(rows.text(0));
        else data.set(rows.text(0), std::move(*value));
    }
}

Reply online(Context& ctx) {
    const auto since = static_cast<std::int64_t>(ctx.now - OnlineWindow);
    Array users;
    // Members are listed from the whole database, while the guests below are counted for the
    // asking site only. The id breaks ties, so members with the same last_active keep a fixed
    // order.
    auto rows = ctx.db.prepare("SELECT id, name FROM users WHERE last_active >= ?1 ORDER BY last_active DESC, id");
    rows.bindAll(since);
    while (rows.step()) {
        Dictionary user{{"userid", rows.integer(0)}, {"username", rows.text(1)}, {"avatarurl", avatarURL(ctx, rows.integer(0))}};
        if (ctx.member && ctx.member->id == rows.integer(0)) user.set("me", true);
        users.push_back(std::move(user));
    }
    std::int64_t guests = ctx.db.scalar(
        "SELECT COUNT(*) FROM sessions WHERE user_id IS NULL AND site = ?1 AND last_seen >= ?2", 0, ctx.site.key, since);
    return Reply::ok(Dictionary{{"users", std::move(users)}, {"num_guests", guests}});
}

Reply getProfile(Context& ctx) {
    ensureTables(ctx.db);
    std::int64_t userID = 0;
    if (ctx.has("userid")) userID = ctx.number("userid", 0);
    else if (ctx.member) userID = ctx.member->id;
    else return Reply::failure("You must be logged in to view your profile.");
    auto user = ctx.db.prepare("SELECT name, title, joined, last_active, signature FROM users WHERE id = ?1");
    user.bindAll(userID);
    if (!user.step()) return Reply::failure("This user has not registered and therefore does not have a profile to view.");
    const bool own = ctx.member && ctx.member->id == userID;
    const std::int64_t posts = ctx.db.scalar("SELECT COUNT(*) FROM posts WHERE user_id = ?1", 0, userID);
    const std::string joinDate = dayText(static_cast<std::time_t>(user.integer(2)));

    Dictionary data{{"userid", userID},
                    {"username", user.text(0)},
                    {"avatarurl", avatarURL(ctx, userID)},
                    {"online", user.integer(3) >= static_cast<std::int64_t>(ctx.now - OnlineWindow) ? 1 : 0},
                    {"ban", ctx.member && ctx.member->moderator && !own}};
    if (own) {
        data.set("avatar_upload", true);
        data.set("avatar_max_width", 100);
        data.set("avatar_max_height", 100);
        data.set("avatar_resize", true);
    }
    if (newAddon(ctx)) {
        // The newer shape: named groups of name and value pairs, with the post count as text. The
        // older one below sends posts as a number and joindate at the top level.
        Array about{Dictionary{{"name", "Title"}, {"value", user.text(1)}},
                    Dictionary{{"name", "Posts"}, {"value", std::to_string(posts)}},
                    Dictionary{{"name", "Join Date"}, {"value", joinDate}}};
        Array groups{Dictionary{{"name", "About"}, {"values", std::move(about)}}};
        // The profile shows values as plain text, as the add-on sends a
        // signature there: without the bracket code posts render.
        if (std::string signature = previewText(user.text(4), SignatureCharacters); !signature.empty())
            groups.push_back(Dictionary{{"name", "Signature"},
                                        {"values", Array{Dictionary{{"name", "Signature"}, {"value", signature}}}}});
        data.set("groups", std::move(groups));
    } else {
        data.set("posts", posts);
        data.set("joindate", joinDate);
        if (ctx.engineIs("vb")) {
            // Derived from the post count, so it stays the same between requests until that count
            // changes: 85 posts give 85 % 40, the text "5".
            data.set("itrader_score", std::to_string(posts % 40));
            data.set("itrader_percent", "100%");
        }
    }
    // Must stay last, so the stored settings can override or remove keys set above, in either
    // shape.
    applySettings(ctx, userID, data);
    return Reply::ok(std::move(data));
}

std::optional<Reply> needMember(const Context& ctx) {
    if (!ctx.member) return Reply::failure("You must be logged in to do that.");
    return std::nullopt;
}

Reply uploadAvatar(Context& ctx) {
    ensureTables(ctx.db);
    if (auto refused = needMember(ctx)) return *refused;
    if (auto refused = keepUpload(ctx, "upload", "avatar", std::nullopt, std::nullopt)) return *refused;
    return Reply::ok(Dictionary());
}

// 0 stands for no owner: a guest who sent no userid, or a userid sent as 0. getAlbums refuses it
// before it queries the albums.
std::int64_t albumOwner(Context& ctx) {
    if (ctx.has("userid")) return ctx.number("userid", 0);
    return ctx.member ? ctx.member->id : 0;
}

Reply getAlbums(Context& ctx) {
    ensureTables(ctx.db);
    const std::int64_t owner = albumOwner(ctx);
    if (owner == 0) return Reply::failure("You must be logged in to view your albums.");
    const std::int64_t perPage = std::clamp<std::int64_t>(ctx.number("perpage", 10), 1, PerPageLimit);
    const std::int64_t page = std::max<std::int64_t>(ctx.number("page", 1), 1);
    const std::int64_t total = ctx.db.scalar("SELECT COUNT(*) FROM albums WHERE user_id = ?1", 0, owner);
    Array albums;
    // The album's lowest photo id picks the cover. The LEFT JOIN keeps an album without photos,
    // with c.id NULL, which leads to an empty cover_url below. The last column counts stored files
    // for the cover, 0 or 1, and tells photoAddress which address to build.
    auto rows = ctx.db.prepare(
        "SELECT a.id, a.title, a.description, a.created, (SELECT COUNT(*) FROM album_photos p WHERE p.album_id = a.id), "
        "c.id, c.seed, (SELECT COUNT(*) FROM album_photo_files f WHERE f.photo_id = c.id) FROM albums a "
        "LEFT JOIN album_photos c ON c.id = (SELECT MIN(p.id) FROM album_photos p WHERE p.album_id = a.id) "
        "WHERE a.user_id = ?1 ORDER BY a.id LIMIT ?2 OFFSET ?3");
    rows.bindAll(owner, perPage, (page - 1) * perPage);
    while (rows.step()) {
        // The album's first photo is its cover.
        std::string cover = rows.isNull(5) ? std::string() : photoAddress(ctx, rows, 5, 6, 7);
        albums.push_back(Dictionary{{"albumid", rows.integer(0)},
                                    {"title", rows.text(1)},
                                    {"description", rows.text(2)},
                                    {"cover_url", cover},
                                    {"photo_count", std::to_string(rows.integer(4))},
                                    {"update_date", dayText(static_cast<std::time_t>(rows.integer(3)))}});
    }
    const bool own = ctx.member && ctx.member->id == owner;
    return Reply::ok(Dictionary{{"albums", std::move(albums)}, {"total_albums", total}, {"can_add", own}});
}

Reply createAlbum(Context& ctx) {
    ensureTables(ctx.db);
    if (auto refused = needMember(ctx)) return *refused;
    std::string title = ctx.field("title");
    if (title.empty() || title.size() > 100) return Reply::failure("Please give the album a title of 1 to 100 characters.");
    ctx.db.run("INSERT INTO albums (user_id, title, created) VALUES (?1, ?2, ?3)", ctx.member->id, title,
               static_cast<std::int64_t>(ctx.now));
    return Reply::ok(Dictionary{{"albumid", ctx.db.lastInsertID()}});
}

Reply getPhotos(Context& ctx) {
    ensureTables(ctx.db);
    auto album = ctx.db.prepare("SELECT user_id FROM albums WHERE id = ?1");
    album.bindAll(ctx.number("albumid", 0));
    if (!album.step()) return Reply::failure("Invalid album specified.");
    const std::int64_t owner = album.integer(0);
    Array photos;
    auto rows = ctx.db.prepare("SELECT p.id, p.seed, p.caption, f.photo_id IS NOT NULL FROM album_photos p "
                               "LEFT JOIN album_photo_files f ON f.photo_id = p.id WHERE p.album_id = ?1 ORDER BY p.id");
    rows.bindAll(ctx.number("albumid", 0));
    while (rows.step()) {
        std::string base = photoAddress(ctx, rows, 0, 1, 3);
        // The drawn photos come at the thumbnail's size; a sent one as it is.
        std::string thumb = rows.integer(3) != 0 ? base : base + "?w=75&h=75";
        photos.push_back(Dictionary{{"photo_url", base}, {"thumb_url", thumb}, {"caption", rows.text(2)}});
    }
    const bool own = ctx.member && ctx.member->id == owner;
    return Reply::ok(Dictionary{{"photos", std::move(photos)}, {"can_add_photo", own}});
}

Reply uploadPhoto(Context& ctx) {
    ensureTables(ctx.db);
    if (auto refused = needMember(ctx)) return *refused;
    const std::int64_t albumID = ctx.number("albumid", 0);
    if (ctx.db.scalar("SELECT COUNT(*) FROM albums WHERE id = ?1 AND user_id = ?2", 0, albumID, ctx.member->id) == 0)
        return Reply::failure("You may not add photos to this album.");
    // Kept apart from an empty text: without the field keepUpload is handed nullopt, while
    // album_photos, whose caption is NOT NULL, gets an empty string.
    std::optional<std::string> caption;
    if (ctx.has("caption")) caption = ctx.field("caption");
    if (auto refused = keepUpload(ctx, "photo", "photo", albumID, caption)) return *refused;
    // The last insert was keepUpload's row in profile_uploads, so upload 1 gives seed 9001. The id
    // has to be read before the next INSERT moves it on.
    const std::int64_t seed = 9000 + ctx.db.lastInsertID();
    ctx.db.run("INSERT INTO album_photos (album_id, caption, seed) VALUES (?1, ?2, ?3)", albumID, caption.value_or(""),
               seed);
    // fileNamed does not return nullptr here, as keepUpload has just found the same field. The
    // last id bound below is by now that of the album_photos row, which ties the picture to its
    // entry.
    const std::string& content = fileNamed(ctx, "photo")->content;
    ctx.db.prepare("INSERT INTO album_photo_files (photo_id, data) VALUES (?1, ?2)")
        .bind(1, ctx.db.lastInsertID())
        .bindBlob(2, std::vector<std::uint8_t>(content.begin(), content.end()))
        .run();
    keepNewestPhotos(ctx.db);
    return Reply::ok(Dictionary());
}

// "search" as registered before this file's commands; "userid" becomes the
// member's exact name.
Command plainSearch = nullptr;

Reply searchWithUserID(Context& ctx) {
    // Without userid the request goes on unchanged. plainSearch is null until addProfileCommands
    // has found a search command to wrap, hence the test before the call.
    if (!ctx.has("userid") || !plainSearch) return plainSearch ? plainSearch(ctx) : Reply::failure("Unknown command.");
    auto user = ctx.db.prepare("SELECT name FROM users WHERE id = ?1");
    user.bindAll(ctx.number("userid", 0));
    if (!user.step()) return Reply::failure("Invalid user specified.");
    // The form is copied so the caller's stays as sent; searchuser replaces a name the client may
    // have given, and userid is dropped.
    Form form = ctx.form;
    form.insert_or_assign("searchuser", user.text(0));
    form.insert_or_assign("exactname", std::string("1"));
    form.erase("userid");
    Context byName{ctx.db, ctx.site, ctx.config, form, ctx.origin, ctx.now, ctx.member, ctx.sessionHash, {}, ctx.files};
    Reply reply = plainSearch(byName);
    // The inner context gathers its own cookies; without this loop those set during the plain
    // search would be lost with it.
    for (std::string& cookie : byName.setCookies) ctx.setCookies.push_back(std::move(cookie));
    return reply;
}

} // namespace

// Gives nullopt for a seeded photo, which has no stored file, as well as for an unknown id. The
// type is fixed because uploadPhoto stores only what passed pngSize.
std::optional<StoredPicture> albumPhotoPicture(Database& db, std::int64_t photoID) {
    ensureTables(db);
    auto row = db.prepare("SELECT data FROM album_photo_files WHERE photo_id = ?1");
    row.bindAll(photoID);
    if (!row.step()) return std::nullopt;
    return StoredPicture{"image/png", row.blob(0)};
}

// The album ids are fixed so that the photos below can name their albums; a second run on the same
// database would collide with them on the primary key.
void seedProfiles(Database& db) {
    ensureTables(db);
    // The demo member's albums: one with photos, one empty; another
    // member's album to look at.
    db.run("INSERT INTO albums (id, user_id, title, description, created) VALUES "
           "(1, 7, 'Workbench build', 'From rough lumber to a finished top.', 1700000000), "
           "(2, 7, 'Finishes', '', 1700500000), "
           "(3, 3, 'Canoe', 'Cedar strips, one at a time.', 1701000000)");
    db.run("INSERT INTO album_photos (album_id, caption, seed) VALUES "
           "(1, 'Rough stock', 21), (1, 'Flattened top', 22), (1, '', 23), (3, 'Forms', 31), (3, 'First strips', 32)");
}

void addProfileCommands(std::map<std::string, Command, std::less<>>& table) {
    table["online"] = &online;
    table["get_profile"] = &getProfile;
    table["upload_avatar"] = &uploadAvatar;
    table["get_albums"] = &getAlbums;
    table["create_album"] = &createAlbum;
    table["get_photos"] = &getPhotos;
    table["upload_photo"] = &uploadPhoto;
    // Only a search command already in the table is wrapped, so this has to run after that one is
    // registered. The second test keeps a repeated call from making searchWithUserID its own
    // plainSearch, which would recurse without end.
    if (auto search = table.find("search"); search != table.end() && search->second != &searchWithUserID) {
        plainSearch = search->second;
        search->second = &searchWithUserID;
    }
}

} // namespace zd::demo
