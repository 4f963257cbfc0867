// The scratch folder in a cache root other programs share: the sweep takes
// only the program's own files, and neither making a file nor the sweep
// goes through a symbolic link put in the folder's place.
#include "platform/foundation/Paths.h"
#include "platform/foundation/ScratchFolder.h"
#include "platform/foundation/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace zd::test {
namespace {

namespace fs = std::filesystem;

class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.emplace("scratch");
        root = folder->file("shared-cache");
        fs::create_directories(root);
        ::setenv("ZENDREL_CACHES_DIR", root.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZENDREL_CACHES_DIR");
        folder.reset();
    }

    static void write(const std::string& path, const std::string& text = "kept") { std::ofstream(path) << text; }
    static unsigned mode(const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // A file of the program's own, as a run leaves it.
    static std::string make(std::string_view prefix, std::string_view suffix) {
        std::optional<ScratchFolder::File> file = ScratchFolder::createFile(prefix, suffix);
        if (!file) return {};
        ::close(file->descriptor);
        return file->path;
    }

    std::optional<TestFolder> folder;
    std::string root;
};

// Another program's "scratch" folder beside the program's own, and in the
// program's own folder what it did not make: all of it stays; only the
// program's pictures and request bodies go.
TEST_F(ScratchFolderTest, TheSweepTakesOnlyTheProgramsOwnFiles) {
    const std::string foreign = Paths::join(root, "scratch");
    fs::create_directories(Paths::join(foreign, "nested"));
    write(Paths::join(foreign, "image-12.png"));
    write(Paths::join(foreign, "notes.txt"));

    const std::string picture = make(ScratchFolder::PicturePrefix, ".png");
    const std::string body = make(ScratchFolder::RequestBodyPrefix, "");
    ASSERT_FALSE(picture.empty());
    ASSERT_FALSE(body.empty());
    const std::string own = Paths::scratchDirectory();
    EXPECT_NE(own, foreign) << "the program's folder carries its name";
    EXPECT_EQ(Paths::deletingLastComponent(picture), own);
    write(Paths::join(own, "placed-here.txt"));
    fs::create_directories(Paths::join(own, "image-7"));
    write(Paths::join(own, "image-7/inside.png"));
    const std::string elsewhere = folder->file("elsewhere.png");
    write(elsewhere);
    fs::create_symlink(elsewhere, Paths::join(own, "image-99.png"));

    ScratchFolder::sweep();

    EXPECT_FALSE(fs::exists(picture));
    EXPECT_FALSE(fs::exists(body));
    for (const std::string& kept :
         {Paths::join(foreign, "image-12.png"), Paths::join(foreign, "notes.txt"), Paths::join(foreign, "nested"),
          Paths::join(own, "placed-here.txt"), Paths::join(own, "image-7/inside.png"), elsewhere})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(Paths::join(own, "image-99.png"))) << "a link is not the program's file";
    EXPECT_TRUE(fs::is_directory(own)) << "the folder stays";
}

// A link where the program's folder goes, to a folder of the person's with
// files of its own: no file is made through it, its target keeps its mode
// and its files, the sweep leaves them, and the link stays a link.
TEST_F(ScratchFolderTest, ALinkInPlaceOfTheFolderIsNeverFollowed) {
    const std::string target = folder->file("photos");
    fs::create_directories(target);
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    write(Paths::join(target, "image-1.png"));
    fs::create_symlink(target, Paths::scratchDirectory());

    EXPECT_FALSE(ScratchFolder::createFile(ScratchFolder::PicturePrefix, ".png"));
    ScratchFolder::sweep();

    EXPECT_EQ(mode(target), 0755u) << "its permissions were not set through the link";
    EXPECT_TRUE(fs::exists(Paths::join(target, "image-1.png")));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target)) ++files;
    EXPECT_EQ(files, 1u) << "nothing was made in it";
    EXPECT_TRUE(fs::is_symlink(Paths::scratchDirectory()));
}

// The program's own folder: made for the person alone, each file too, and
// a folder a looser mask made is closed again before a file goes in.
TEST_F(ScratchFolderTest, TheFolderAndItsFilesAreThePersonsAlone) {
    fs::create_directories(Paths::scratchDirectory());
    fs::permissions(Paths::scratchDirectory(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const std::string picture = make(ScratchFolder::PicturePrefix, ".jpg");
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(mode(Paths::scratchDirectory()), 0700u);
    EXPECT_EQ(mode(picture), 0600u);
    EXPECT_EQ(Paths::lastComponent(picture).rfind("image-", 0), 0u);
    EXPECT_TRUE(picture.ends_with(".jpg"));
}

} // namespace
} // namespace zd::test
