// The Photos segment and an album's photos, against the demo forum; on a
// tablet, their menus' popovers closed by a tap beside them.
#include "screens/profile/tests/support/ProfileScreenFixture.h"

#include "lattice/controls/LTThumbView.h"
#include "lattice/photos/LTPhotoViewController.h"
#include "lattice/views/TextAlertView.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/tests/support/Pixels.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UITextField.h"
#include "screens/profile/UISegmentsController.h"
#include "platform/ui/UISegmentedControl.h"
#include "screens/photos/ListedPhotoSource.h"
#include "screens/profile/ProfilePhotosAlbumsTableAlbumItem.h"
#include "screens/profile/ProfilePhotosAlbumsViewController.h"
#include "screens/profile/ProfilePhotosPhotosPreviewViewController.h"
#include "screens/profile/ProfilePhotosPhotosViewController.h"
#include "screens/profile/ProfileViewController.h"

namespace zd {
namespace {

// The box around the pixels of one colour on the screen, or in a part of it.
CGRect boxOf(const CGContext& shot, RGBA8 colour, std::optional<CGRect> within = std::nullopt) {
    // The part asked for is cut to the bitmap first, since the loops below turn its edges into
    // unsigned pixel positions and read every one of them with pixelAt.
    const CGRect area = CGRectIntersection(within.value_or(CGRectMake(0, 0, CGFloat(shot.pixelWidth()), CGFloat(shot.pixelHeight()))),
                                           CGRectMake(0, 0, CGFloat(shot.pixelWidth()), CGFloat(shot.pixelHeight())));
    // The box starts inside out, left and top at the far edges and right and bottom at zero, so
    // the first matching pixel sets all four sides and no match leaves it recognisably empty.
    size_t left = shot.pixelWidth(), top = shot.pixelHeight(), right = 0, bottom = 0;
    for (size_t y = size_t(CGRectGetMinY(area)); y < size_t(CGRectGetMaxY(area)); ++y)
        for (size_t x = size_t(CGRectGetMinX(area)); x < size_t(CGRectGetMaxX(area)); ++x) {
            const RGBA8 pixel = shot.pixelAt(x, y);
            // A pixel matches when its three channel differences add up to less than 40, which
            // lets in slight blending from scaling. Against teal (20, 160, 150), (30, 170, 160) is
            // 30 away and counts; (40, 180, 150) is exactly 40 away and does not.
            if (std::abs(pixel.r - colour.r) + std::abs(pixel.g - colour.g) + std::abs(pixel.b - colour.b) >= 40) continue;
            // Right and bottom are one past the last match, so a single matching pixel at (5, 7)
            // gives a box at (5, 7) that is 1 wide and 1 high.
            left = std::min(left, x), right = std::max(right, x + 1);
            top = std::min(top, y), bottom = std::max(bottom, y + 1);
        }
    // No match comes back as a zero rectangle, which callers see as a width of 0.
    if (right <= left || bottom <= top) return CGRectZero;
    return CGRectMake(CGFloat(left), CGFloat(top), CGFloat(right - left), CGFloat(bottom - top));
}

// The helpers build on each other: openAlbums sets the profile member, and openAlbum,
// rightButtonKind and the steps back to the list rely on the screens it leaves open. The own
// profile needs logIn() before it.
class AlbumTest : public test::ProfileScreenFixture {
protected:
    // "From Photos" of the album's add button, the picture picked: the
    // upload preview it opens, or null.
    Ref<ProfilePhotosPhotosPreviewViewController> previewOfPickedPicture(ProfilePhotosPhotosViewController& photos,
                                                                        const std::string& picture) {
        photos.doAddPhoto();
        if (!pressSheet("From Photos")) return nullptr;
        // Finds the picker as the top screen, as on the phone. On the tablet it sits in a popover,
        // so the tablet test takes it from there instead.
        auto picker = top<UIImagePickerController>();
        if (!picker) return nullptr;
        picker->pickFile(picture);
        // The picker hands the picture over and the preview opens while the driver runs, so the
        // top screen is looked up after that.
        driver->runUntilIdle();
        return top<ProfilePhotosPhotosPreviewViewController>();
    }

    // A 4:3 photo of a round disc: its thumbnail in the album and its cover
    // in the album list show a round disc, not an oval pressed into a square.
    void checkAWidePhotoKeepsItsProportions(const std::string& pictures) {
        // ASSERT_ macros return from the function they stand in, so this helper returns void; a
        // failure ends the helper, not the test that calls it.
        logIn();
        Ref<ProfilePhotosPhotosViewController> photos = openOwnAlbum();
        ASSERT_TRUE(photos);
        const RGBA8 teal{20, 160, 150, 255};
        Ref<CGContext> context = CGContext::createBitmap(400, 300);
        context->setRGBFillColor(1, 1, 1, 1);
        context->fillRect(CGRectMake(0, 0, 400, 300));
        context->setRGBFillColor(teal.r / 255.0, teal.g / 255.0, teal.b / 255.0, 1);
        // The disc is 240 across, centred at (200, 150) in the 400 by 300 picture, so fitting or
        // centre-cropping leaves it round. Squeezed into a square of side s it would be 0.6s wide
        // and 0.8s high, a ratio of 0.75, well outside the 0.1 allowed below.
        context->fillEllipseInRect(CGRectMake(80, 30, 240, 240));
        photos->doImageUpload(UIImage::imageWithCGImage(context->makeImage()), std::string("disc"));
        // Waiting for the request to end is not enough: the album must also have loaded again with
        // its one photo, or the grid would be examined while still empty.
        ASSERT_TRUE(settle([&] {
            return !photos->requests()->isLoading() && photos->photoSource() && photos->photoSource()->numberOfPhotos() == 1;
        }));
        auto expectRound = [&](const char* where) {
            SCOPED_TRACE(where);
            CGRect disc = CGRectZero;
            // The picture can arrive after the list does, so the screen is drawn again until a
            // disc wider than 20 pixels appears. The last box found stays in disc for the ratio
            // check, and the width check keeps a zero height out of the division.
            EXPECT_TRUE(driver->runUntil([&] {
                disc = boxOf(*driver->renderScreen(), teal);
                return disc.size.width > 20;
            }, 120)) << "the disc is drawn";
            EXPECT_NEAR(disc.size.width / disc.size.height, 1.0, 0.1)
                << "a disc drawn " << disc.size.width << " wide and " << disc.size.height << " high";
        };
        expectRound("the album's thumbnail");
        ASSERT_TRUE(driver->savePNG(test::picturePath(pictures + "-wide-photo.png")));

        // Going back without animation brings the album list up at once, and the same photo is now
        // looked for as the album's cover.
        profile->navigationController()->popViewControllerAnimated(false);
        expectRound("the album's cover");
        ASSERT_TRUE(driver->savePNG(test::picturePath(pictures + "-wide-cover.png")));
    }

    // The profile at the path with its Photos segment shown and loaded.
    Ref<ProfilePhotosAlbumsViewController> openAlbums(const std::string& path) {
        // The cast gives null when the path opens some other screen. The helper reports that with
        // EXPECT and returns null, as a function with a result cannot use ASSERT; callers check
        // what they get.
        profile = std::dynamic_pointer_cast<ProfileViewController>(open(path));
        EXPECT_TRUE(profile);
        if (!profile) return nullptr;
        // The profile's reply is awaited before the switch, so the albums are asked for with the
        // profile already read. The case of switching earlier has a test of its own further down.
        EXPECT_TRUE(settle([&] { return !profile->requests()->isLoading(); }));
        profile->segmentedControl()->setSelectedSegmentIndex(1);
        // The control's action is called by hand after the index is set. It makes the second child
        // the container's sole screen and tells it that it appears.
        profile->segmentsController()->indexDidChangeForSegmentedControl(profile->segmentedControl().get());
        auto albums = profile->child<ProfilePhotosAlbumsViewController>();
        EXPECT_TRUE(albums);
        if (albums) {
            // The albums have their own request object, so their load is waited for separately
            // from the profile's.
            EXPECT_TRUE(settle([&] { return !albums->requests()->isLoading(); }));
        }
        return albums;
    }
    static std::vector<Ref<ProfilePhotosAlbumsTableAlbumItem>> rows(const Ref<ProfilePhotosAlbumsViewController>& albums) {
        std::vector<Ref<ProfilePhotosAlbumsTableAlbumItem>> found;
        auto source = std::dynamic_pointer_cast<ProfilePhotosAlbumsTableDataSource>(albums->dataSource());
        if (source)
            for (const Ref<Object>& row : source->items())
                found.push_back(std::dynamic_pointer_cast<ProfilePhotosAlbumsTableAlbumItem>(row));
        return found;
    }
    void addAlbums(int userID, int count) {
        // Titles count from 1 while the loop counts from 0, and all the albums share one creation
        // time, so tests using them check their number and not their order.
        for (int i = 0; i < count; ++i)
            run("INSERT INTO albums (user_id, title, created) VALUES (?, ?, 1700000000)",
                Array{Value(userID), Value("Album " + std::to_string(i + 1))});
    }
    std::string rightButtonKind() const {
        // The button is read from the profile's navigation item, not the album list's, because the
        // list is a child inside the profile. Any button other than Action is reported as
        // "Refresh", so that answer means no Action button is offered.
        const Ref<UIBarButtonItem>& item = profile->navigationItem()->rightBarButtonItem();
        if (!item) return "none";
        return item->systemItem() == UIBarButtonSystemItemAction ? "Action" : "Refresh";
    }
    Ref<ProfilePhotosPhotosViewController> openAlbum(const Ref<ProfilePhotosAlbumsViewController>& albums, int albumID) {
        // The album is opened by its id, not by its place in the list, so an id the list does not
        // hold can be opened too.
        albums->doShowAlbum(albumID);
        auto photos = top<ProfilePhotosPhotosViewController>();
        EXPECT_TRUE(photos);
        if (photos) {
            // The photos screen loads through its own requests; until they end, its title, source
            // and Add button are not ready to check.
            EXPECT_TRUE(settle([&] { return !photos->requests()->isLoading(); }));
        }
        return photos;
    }
    // The member's own album that takes uploads, opened from the profile.
    Ref<ProfilePhotosPhotosViewController> openOwnAlbum() {
        Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profile");
        Ref<ProfilePhotosPhotosViewController> photos = albums ? openAlbum(albums, 2) : nullptr;
        // A failed check here is reported but the screen is still returned, possibly null, so each
        // caller asserts on it before going on.
        EXPECT_TRUE(photos && photos->canAddPhoto());
        return photos;
    }

    // The profile opened last, kept so that tests can reach its segment control, its buttons and
    // the navigation controller that holds the album's screen.
    Ref<ProfileViewController> profile;
};

TEST_F(AlbumTest, AMemberWithoutAlbumsSeesTheEmptyNotice) {
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profileNormal/1");
    ASSERT_TRUE(albums);
    // The last request is the one this screen sent, and it must name the member from the path even
    // though nobody is logged in.
    EXPECT_EQ(field(requestsFor("get_albums").back(), "userid"), "1");
    EXPECT_TRUE(rows(albums).empty());
    EXPECT_TRUE(driver->findView("No Visible Albums"));
    EXPECT_TRUE(driver->findView("There are no photo albums that you have permission to view for this user."));
}

TEST_F(AlbumTest, ThePageStripShowsOnlyWhenThereIsMoreThanOnePage) {
    // The two counts sit on either side of the page size of 10: ten albums fill one page and need
    // no strip, while eleven make a second page, though the first still shows ten rows.
    for (int count : {10, 11}) {
        SCOPED_TRACE(count);
        // Clearing the member's albums first keeps the second pass at 11 rather than 10 + 11 = 21.
        run("DELETE FROM albums WHERE user_id = 5");
        addAlbums(5, count);
        Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profileNormal/5");
        ASSERT_TRUE(albums);
        EXPECT_EQ(field(requestsFor("get_albums").back(), "perpage"), "10");
        EXPECT_EQ(field(requestsFor("get_albums").back(), "page"), "1");
        EXPECT_EQ(rows(albums).size(), 10u);
        // The strip counts as shown when the table's header is the header bar itself. The first
        // half of the test keeps two null pointers from passing as equal.
        const bool strip = albums->tableView()->tableHeaderView() && albums->tableView()->tableHeaderView() == albums->headerBar();
        EXPECT_EQ(strip, count == 11);
        // The screens are dropped so that the next pass builds a new profile and list and sends
        // fresh requests for the changed albums.
        navigator->removeAllViewControllers();
        open("zd://start");
    }
}

TEST_F(AlbumTest, APageSizeBelowOneAsksForTen) {
    defaults->setObject(Value(0), "ZD_THREADS_PER_FETCH");
    // The stored value takes effect when the preferences are read again, which has to happen
    // before the screen opens and asks for its first page.
    data().readPreferences();
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profileNormal/3");
    ASSERT_TRUE(albums);
    EXPECT_EQ(albums->perPage(), 10);
    EXPECT_EQ(field(requestsFor("get_albums").back(), "perpage"), "10");
}

TEST_F(AlbumTest, AnAlbumRowShowsItsCountAndTheStandInForAMissingCover) {
    run("INSERT INTO albums (id, user_id, title, description, created) VALUES (40, 5, 'Seven', 'Lots', 1700000000)");
    // The seeds run from 50 to 56 in the order the photos are added, so the picture's address
    // tells which photo became the cover.
    for (int i = 0; i < 7; ++i) run("INSERT INTO album_photos (album_id, caption, seed) VALUES (40, '', ?)", Array{Value(50 + i)});
    run("INSERT INTO albums (id, user_id, title, created) VALUES (41, 5, 'Empty', 1700000000)");
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profileNormal/5");
    ASSERT_TRUE(albums);
    auto found = rows(albums);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->photoCount(), "7");
    // Just the path is looked for, since the rest of the address depends on where the demo forum
    // answers. Seed 50 means the first photo is the cover.
    EXPECT_NE(found[0]->coverToShow().find("/images/photo/50.png"), std::string::npos);
    // An album without photos has an empty cover address, and the row swaps in the bundled picture
    // when it is asked what to show.
    EXPECT_EQ(found[1]->coverURL(), "");
    EXPECT_EQ(found[1]->coverToShow(), "bundle://no-album-cover.png");
    EXPECT_TRUE(driver->findView("[7]"));

    // A cover that is missing, or not a web address, is not loaded.
    for (std::optional<std::string> cover : {std::optional<std::string>(), std::optional<std::string>("file:///etc/passwd")}) {
        // The rule is checked on a bare item, without a cell or a request: coverToShow decides
        // from the address alone.
        ProfilePhotosAlbumsTableAlbumItem item;
        item.setCoverURL(cover);
        EXPECT_EQ(item.coverToShow(), "bundle://no-album-cover.png");
    }
    driver->runUntilIdle();
    ASSERT_TRUE(driver->savePNG(test::picturePath("albums.png")));
}

TEST_F(AlbumTest, OnlyTheOwnAlbumsOfferTheActionButton) {
    logIn();
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profile");
    ASSERT_TRUE(albums && albums->canAdd());
    EXPECT_EQ(rightButtonKind(), "Action");
    // The own profile's screens go first, so the button checked next belongs to the other member's
    // profile and not to one still open.
    navigator->removeAllViewControllers();
    open("zd://start");
    // The forum's "can_add" for another member does not matter.
    setProfileKey(test::JuniperID, "can_add", "true");
    albums = openAlbums("zd://profileNormal/3");
    ASSERT_TRUE(albums);
    EXPECT_EQ(rightButtonKind(), "Refresh");
}

TEST_F(AlbumTest, ANewAlbumNeedsANameAndIsSentOnce) {
    logIn();
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profile");
    ASSERT_TRUE(albums);
    albums->multiButtonPressed();
    ASSERT_TRUE(pressSheet("New Album"));
    auto alert = driver->findView<TextAlertView>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Enter New Album Name");
    // OK is tapped with the field left empty: the box must close as usual without a request going
    // out.
    ASSERT_TRUE(driver->tap("OK"));
    driver->runUntilIdle();
    EXPECT_FALSE(driver->findView<TextAlertView>());
    EXPECT_TRUE(requestsFor("create_album").empty());

    albums->doNewAlbum();
    alert = driver->findView<TextAlertView>();
    ASSERT_TRUE(alert);
    alert->inputTextField()->setText("Jigs");
    // The loads so far are counted before OK, because the list was already loaded once; a higher
    // count afterwards proves that it was fetched again for the new album.
    const size_t loads = requestsFor("get_albums").size();
    ASSERT_TRUE(driver->tap("OK"));
    ASSERT_TRUE(settle([&] { return requestsFor("get_albums").size() > loads && !albums->requests()->isLoading(); }));
    std::vector<Value> created = requestsFor("create_album");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(field(created[0], "title"), "Jigs");
    auto found = rows(albums);
    // The member starts with two albums, so the new one makes three, and it comes last in the
    // list.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.back()->title(), "Jigs");
}

TEST_F(AlbumTest, AnAlbumShowsItsPhotosAndOffersAddOnlyWhereAllowed) {
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profileNormal/3");
    ASSERT_TRUE(albums);
    Ref<ProfilePhotosPhotosViewController> photos = openAlbum(albums, 3);
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->title(), "Canoe");
    // No one is logged in here. The request has to carry both ids, the member's and the album's;
    // in this case both happen to be 3.
    EXPECT_EQ(field(requestsFor("get_photos").back(), "userid"), "3");
    EXPECT_EQ(field(requestsFor("get_photos").back(), "albumid"), "3");
    ASSERT_TRUE(photos->photoSource());
    EXPECT_EQ(photos->photoSource()->numberOfPhotos(), 2);
    EXPECT_FALSE(photos->navigationItem()->rightBarButtonItem());

    // Opened with an id the list does not name: no title.
    Ref<ProfilePhotosPhotosViewController> untitled = openAlbum(albums, 1);
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->title(), "Untitled");
    // With no source the comparison gets -1, which fails with a readable number instead of
    // following a null pointer.
    EXPECT_EQ(untitled->photoSource() ? untitled->photoSource()->numberOfPhotos() : -1, 3);
}

// An album's photos come in one reply, however many: the grid holds every
// one with nothing more to load, and its last thumbnail opens the last
// photo of all.
TEST_F(AlbumTest, ALongAlbumPagesToItsLastPhoto) {
    constexpr int count = 1500;
    run("INSERT INTO albums (id, user_id, title, created) VALUES (40, 5, 'Crowd', 1700000000)");
    // The query counts i from 1 and stops adding when i reaches the bound value, which gives
    // exactly 1500 rows. Seeds run from 101 to 1600, so each photo has its own picture and the
    // last thumbnail can be told by its address.
    run("INSERT INTO album_photos (album_id, caption, seed) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT 40, 'photo ' || i, 100 + i FROM n",
        Array{Value(count)});
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profileNormal/5");
    ASSERT_TRUE(albums);
    Ref<ProfilePhotosPhotosViewController> photos = openAlbum(albums, 40);
    ASSERT_TRUE(photos && photos->photoSource());
    EXPECT_EQ(photos->photoSource()->numberOfPhotos(), count);
    // Indexes count from zero, so the largest loaded index for 1500 photos is 1499; a smaller one
    // would mean that some were still to be fetched.
    EXPECT_EQ(photos->photoSource()->maxPhotoIndex(), count - 1);
    EXPECT_FALSE(driver->findView("Load More Photos...")) << "nothing is left to load";

    // The grid scrolled to its end: the last photo's thumbnail is there to tap.
    UITableView& grid = *photos->tableView();
    const long lastRow = grid.numberOfRowsInSection(0) - 1;
    // The table is scrolled without animation and then left to settle, so the views for its last
    // rows exist before the thumbnail is looked for.
    grid.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(lastRow, 0), UITableViewScrollPositionBottom, false);
    driver->runUntilIdle();
    const std::string lastThumb = photos->photoSource()->photoAtIndex(count - 1)->URLForVersion(LTPhotoVersionThumbnail);
    // The thumbnail is matched by its address, which belongs to one photo, so exactly one view may
    // be found. The cast away from const is there to call thumbURL, which is used just for
    // reading.
    auto thumbs = driver->findViews([&](const UIView& v) {
        auto* thumb = dynamic_cast<const LTThumbView*>(&v);
        return thumb && const_cast<LTThumbView*>(thumb)->thumbURL() == lastThumb;
    });
    ASSERT_EQ(thumbs.size(), 1u);
    ASSERT_TRUE(driver->tap(thumbs.front()));
    driver->runUntilIdle();
    auto viewer = top<LTPhotoViewController>();
    ASSERT_TRUE(viewer);
    // The viewer's title counts from one: index 1499 reads "1500 of 1500", and one step back reads
    // "1499 of 1500".
    EXPECT_EQ(viewer->title(), "1500 of 1500");
    viewer->previousAction();
    driver->runUntilIdle();
    EXPECT_EQ(viewer->title(), "1499 of 1500");
}

// Each upload's picture is the person's alone while it goes, in the
// program's scratch folder, never the shared temporary one, and goes with it.
TEST_F(AlbumTest, AnUploadIsScaledByTheQualityPreference) {
    struct Case {
        int quality, side;
    };
    logIn();
    // With a temporary folder of its own, the test can expect exactly zero files there, whatever
    // other programs are doing.
    const std::filesystem::path temporary = useOwnTemporaryFolder();
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profile");
    ASSERT_TRUE(albums);
    Ref<ProfilePhotosPhotosViewController> photos = openAlbum(albums, 2);
    ASSERT_TRUE(photos && photos->canAddPhoto());
    // The picture is larger than both limits, so each case really scales it: the width of 1600
    // must come down to 640 for quality 2 and to 1200 for quality 5.
    Ref<CGContext> context = CGContext::createBitmap(1600, 1200);
    context->setRGBFillColor(0.8, 0.4, 0.1, 1);
    context->fillRect(CGRectMake(0, 0, 1600, 1200));
    Ref<UIImage> picture = UIImage::imageWithCGImage(context->makeImage());
    size_t sent = 0;
    for (const Case& c : {Case{2, 640}, Case{5, 1200}}) {
        SCOPED_TRACE(c.quality);
        defaults->setObject(Value(c.quality), "ZD_IMAGE_ATTACHMENT_QUALITY");
        // The preferences are read again after each change and before the upload, because the
        // picture is scaled when doImageUpload runs.
        data().readPreferences();
        photos->doImageUpload(picture, std::string("quality"));
        std::string written;
        // This has to come before the wait below: the file exists while its upload is under way.
        // The path it leaves in written is used afterwards to see that the file has gone.
        expectPrivateUploadFile(*photos->requests(), written);
        EXPECT_EQ(filesIn(temporary), 0u) << "nothing in the shared temporary folder";
        // The wait is for more uploads than the earlier passes made; otherwise the second pass
        // could be satisfied by the first one's picture.
        ASSERT_TRUE(settle([&] { return uploads("photo").size() > sent && !photos->requests()->isLoading(); }));
        ++sent;
        EXPECT_EQ(uploads("photo").back().width, c.side);
        EXPECT_FALSE(std::filesystem::exists(written)) << "the picture went with its upload";
    }
    // Two cases give exactly two requests, so neither picture was sent a second time.
    EXPECT_EQ(requestsFor("upload_photo").size(), 2u);
    EXPECT_EQ(field(requestsFor("upload_photo").back(), "albumid"), "2");
}

TEST_F(AlbumTest, AnUploadedPhotoShowsAsSentAndTheAlbumCountsIt) {
    logIn();
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profile");
    ASSERT_TRUE(albums);
    Ref<ProfilePhotosPhotosViewController> photos = openAlbum(albums, 2);
    ASSERT_TRUE(photos && photos->canAddPhoto());
    // A strong, even colour marks the picture, so it can be recognised on the screen at whatever
    // size it is drawn.
    const RGBA8 magenta{220, 30, 200, 255};
    Ref<CGContext> context = CGContext::createBitmap(300, 200);
    context->setRGBFillColor(magenta.r / 255.0, magenta.g / 255.0, magenta.b / 255.0, 1);
    context->fillRect(CGRectMake(0, 0, 300, 200));
    photos->doImageUpload(UIImage::imageWithCGImage(context->makeImage()), std::string("magenta"));
    ASSERT_TRUE(settle([&] {
        return !photos->requests()->isLoading() && photos->photoSource() && photos->photoSource()->numberOfPhotos() == 1;
    }));
    // More than 400 matching pixels are wanted, a patch larger than 20 by 20, so a few stray
    // pixels of a similar colour do not pass for the thumbnail.
    EXPECT_TRUE(driver->runUntil([&] { return test::pixelsLike(*driver->renderScreen(), magenta) > 400; }, 20))
        << "the album's thumbnail is the picture sent";
    ASSERT_TRUE(driver->savePNG(test::picturePath("album-uploaded-photo.png")));

    profile->navigationController()->popViewControllerAnimated(false);
    // The row is looked up afresh on each call, since a reload can put new items in the list and
    // an item kept from before would go on showing its old count.
    auto albumTwo = [&]() -> Ref<ProfilePhotosAlbumsTableAlbumItem> {
        for (const auto& row : rows(albums))
            if (row && row->albumID() == 2) return row;
        return nullptr;
    };
    // No reload is asked for here: going back must be enough for the list to fetch itself again
    // and count one photo in album 2.
    ASSERT_TRUE(settle([&] {
        auto row = albumTwo();
        return !albums->requests()->isLoading() && row && row->photoCount() == std::optional<std::string>("1");
    })) << "the list counts the new photo without a Refresh";
    EXPECT_TRUE(driver->runUntil([&] { return test::pixelsLike(*driver->renderScreen(), magenta) > 400; }, 20))
        << "the new photo is the album's cover";
    ASSERT_TRUE(driver->savePNG(test::picturePath("album-list-after-upload.png")));
}

// The name given to the helper starts the names of the saved pictures, so the phone's and the
// tablet's do not overwrite each other.
TEST_F(AlbumTest, AWidePhotoKeepsItsProportionsInItsThumbnailAndCover) { checkAWidePhotoKeepsItsProportions("album"); }

TEST_F(AlbumTest, APickedPhotoIsPreviewedAndUploadedWithAnEmptyCaptionOrCancelled) {
    logIn();
    const std::filesystem::path temporary = useOwnTemporaryFolder();
    placePicture("bench.png", 400, 300);
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profile");
    ASSERT_TRUE(albums);
    Ref<ProfilePhotosPhotosViewController> photos = openAlbum(albums, 2);
    ASSERT_TRUE(photos && photos->navigationItem()->rightBarButtonItem());

    // Cancel goes first, on the same album. The single upload counted after the loop then shows
    // both that Cancel sent nothing and that the screen could still add a photo after it.
    for (const char* choice : {"Cancel", "Upload"}) {
        SCOPED_TRACE(choice);
        photos->doAddPhoto();
        ASSERT_TRUE(photos->actionSheet());
        EXPECT_EQ(photos->actionSheet()->title(), "Upload a New Photo ...");
        // Add is off while the sheet is open, so a second sheet cannot be started from it; it must
        // be on again once a picture has been picked.
        EXPECT_FALSE(photos->navigationItem()->rightBarButtonItem()->isEnabled());
        ASSERT_TRUE(pressSheet("From Photos"));
        auto picker = top<UIImagePickerController>();
        ASSERT_TRUE(picker);
        picker->pickFile("bench.png");
        driver->runUntilIdle();
        EXPECT_TRUE(photos->navigationItem()->rightBarButtonItem()->isEnabled());
        auto preview = top<ProfilePhotosPhotosPreviewViewController>();
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->caption(), "");
        if (std::string(choice) == "Upload") {
            driver->runUntilIdle();
            ASSERT_TRUE(driver->savePNG(test::picturePath("photo-preview.png")));
            Ref<CGContext> shot = driver->renderScreen();
            // Black around the picture, which is fitted into the screen.
            RGBA8 corner = shot->pixelAt(2, 30);
            // The three channels add up to zero only when each of them is zero, so this asks for
            // pure black.
            EXPECT_EQ(corner.r + corner.g + corner.b, 0);
        }
        // The loop's word is also the button's label in the preview, so each pass taps the button
        // it is named after.
        ASSERT_TRUE(driver->tap(choice));
        ASSERT_TRUE(settle([&] { return !photos->requests()->isLoading(); }));
        EXPECT_FALSE(top<ProfilePhotosPhotosPreviewViewController>());
    }
    std::vector<test::ProfileScreenFixture::Upload> sent = uploads("photo");
    ASSERT_EQ(sent.size(), 1u);
    // The caption arrives as an empty text, which is not the same as no caption at all: a missing
    // one would fail this comparison.
    EXPECT_EQ(sent[0].caption, "");
    EXPECT_EQ(field(requestsFor("upload_photo").back(), "caption"), "");
    EXPECT_EQ(filesIn(temporary), 0u);
}

TEST_F(AlbumTest, ACaptionWrittenInThePreviewGoesWithThePhoto) {
    logIn();
    useOwnTemporaryFolder();
    placePicture("bench.png", 400, 300);
    Ref<ProfilePhotosPhotosViewController> photos = openOwnAlbum();
    ASSERT_TRUE(photos);
    ASSERT_TRUE(previewOfPickedPicture(*photos, "bench.png"));

    ASSERT_TRUE(driver->tap("Edit Caption"));
    driver->runUntilIdle();
    // The comma and the ampersand are there on purpose: the text must come through the form
    // request unchanged, with neither character splitting or altering it.
    driver->typeText("Oak bench, oiled & waxed");
    ASSERT_TRUE(driver->tap("Done"));
    driver->runUntilIdle();
    EXPECT_TRUE(driver->findView("Oak bench, oiled & waxed")) << "the caption strip shows it";
    ASSERT_TRUE(driver->tap("Upload"));
    ASSERT_TRUE(settle([&] { return !uploads("photo").empty() && !photos->requests()->isLoading(); }));

    EXPECT_EQ(field(requestsFor("upload_photo").back(), "caption"), "Oak bench, oiled & waxed");
    // Both ends are compared, the field in the request and the caption stored with the photo, so a
    // change on the way into the forum's data would show as well.
    EXPECT_EQ(uploads("photo").back().caption, std::optional<std::string>("Oak bench, oiled & waxed"));
}

// The preview turns with the phone, there and back: the picture spans the
// turned screen above the caption strip and the toolbar, drawn whole and
// centred in its place, neither cut off on the right nor left where the
// last orientation had it.
TEST_F(AlbumTest, AnUploadPreviewFollowsATurn) {
    logIn();
    useOwnTemporaryFolder();
    placePicture("bench.png", 400, 300);
    Ref<ProfilePhotosPhotosViewController> photos = openOwnAlbum();
    ASSERT_TRUE(photos);
    Ref<ProfilePhotosPhotosPreviewViewController> preview = previewOfPickedPicture(*photos, "bench.png");
    ASSERT_TRUE(preview);
    // A caption, so that its strip shows in the pictures.
    ASSERT_TRUE(driver->tap("Edit Caption"));
    driver->runUntilIdle();
    driver->typeText("Oak bench");
    ASSERT_TRUE(driver->tap("Done"));
    driver->runUntilIdle();
    UIView& screen = *preview->view();
    // The picture is found by its place as the preview's first subview, so adding another view
    // beneath it would break this lookup. The caption and the toolbar are found by their tags.
    Ref<UIView> picture = screen.subviews().front();
    Ref<UIView> caption = screen.viewWithTag(ProfilePhotosPhotosPreviewViewController::CaptionTag);
    Ref<UIView> toolbar = screen.viewWithTag(ProfilePhotosPhotosPreviewViewController::ToolbarTag);
    ASSERT_TRUE(picture && caption && toolbar);
    const RGBA8 blue{51, 128, 204, 255};
    struct Turn {
        UIInterfaceOrientation orientation;
        const char* name;
    };
    // The second turn starts from the landscape layout, so a frame that was left over from it
    // would show up in portrait.
    for (const Turn& turn : {Turn{UIInterfaceOrientationLandscapeLeft, "turned"}, Turn{UIInterfaceOrientationPortrait, "turned-back"}}) {
        SCOPED_TRACE(turn.name);
        driver->rotate(turn.orientation);
        driver->runUntilIdle();
        const CGSize size = screen.bounds().size;
        EXPECT_EQ(size.width > size.height, turn.orientation != UIInterfaceOrientationPortrait) << "the screen turned";
        // The 88 points kept free are the caption strip and the toolbar, 44 each, so the three
        // frames fill the screen's height without a gap or an overlap.
        EXPECT_EQ(picture->frame(), CGRectMake(0, 0, size.width, size.height - 88));
        EXPECT_EQ(caption->frame(), CGRectMake(0, size.height - 88, size.width, 44));
        EXPECT_EQ(toolbar->frame(), CGRectMake(0, size.height - 44, size.width, 44));
        // The 4:3 picture fitted inside its place, in the screen's pixels.
        const CGRect place = picture->frame();
        // The smaller of the two ratios fits the whole picture in. In a place 480 by 212 they are
        // 1.2 and about 0.707, so the height decides and the picture is drawn about 283 by 212,
        // with black at its sides.
        const CGFloat scale = std::min(place.size.width / 400, place.size.height / 300);
        // Half the scaled width and height, 200 and 150 times the scale, are taken from the centre
        // of the place to find the picture's corner.
        const CGRect fitted = CGRectMake(CGRectGetMidX(place) - 200 * scale, CGRectGetMidY(place) - 150 * scale,
                                         400 * scale, 300 * scale);
        // The frames are in the preview's own coordinates while the rendered picture covers the
        // whole screen, so the rectangle is converted to the window's before the two are compared.
        const CGRect expected = screen.convertRectToView(fitted, screen.window().get());
        // Only the picture's place: the Upload button is blue too.
        const CGRect shown = boxOf(*driver->renderScreen(), blue, screen.convertRectToView(place, screen.window().get()));
        // Scaled edges can blend into the black around them and fall between pixels, so each edge
        // may be off by 2. A size depends on two edges and is given 3.
        EXPECT_NEAR(shown.origin.x, expected.origin.x, 2);
        EXPECT_NEAR(shown.origin.y, expected.origin.y, 2);
        EXPECT_NEAR(shown.size.width, expected.size.width, 3);
        EXPECT_NEAR(shown.size.height, expected.size.height, 3);
        EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("photo-preview-") + turn.name + ".png")));
    }
}

// Nothing can be written where the picture goes (a full disk, say): the
// person is told, and nothing is sent. The window says it; the terminal
// does not say it again.
TEST_F(AlbumTest, APhotoThatCannotBeSavedIsToldOf) {
    logIn();
    // The album is opened while the folders still work, so that saving the picture is the step
    // that fails.
    Ref<ProfilePhotosPhotosViewController> photos = openOwnAlbum();
    ASSERT_TRUE(photos);
    // Files stand where the folders for the picture would be.
    const std::filesystem::path temporary = useOwnTemporaryFolder();
    // The empty folder is removed and a plain file takes its name, so nothing can be created
    // inside that path any more.
    std::filesystem::remove(temporary);
    std::ofstream(temporary) << "in the way";
    const std::string caches = testFolder->file("caches");
    std::filesystem::create_directories(caches);
    // The variable moves the caches folder into the test's own, and it has to be set before
    // scratchDirectory() is asked for below, so that the blocking file lands there and not in the
    // person's real caches.
    setenv("ZENDREL_CACHES_DIR", caches.c_str(), 1);
    std::ofstream(Paths::scratchDirectory()) << "in the way";

    // A log setting inherited from the shell is cleared, so that it has no say in the empty
    // terminal output expected below.
    unsetenv("ZENDREL_LOG");
    ::testing::internal::CaptureStderr();
    photos->doImageUpload(UIImage::imageWithCGImage(CGContext::createBitmap(300, 200)->makeImage()), std::string("lost"));
    // The environment belongs to the whole process, so the variable is taken back as soon as the
    // upload has been tried; later tests would otherwise look for their scratch folder behind the
    // blocking file.
    unsetenv("ZENDREL_CACHES_DIR");
    driver->runUntilIdle();
    // Reading the captured text also ends the capture, which gives the terminal back to the tests
    // that follow.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(alerts(), "Error: The picture could not be saved for uploading.\n");
    EXPECT_TRUE(requestsFor("upload_photo").empty());
    EXPECT_TRUE(press("OK"));
}

TEST_F(AlbumTest, PhotosOpenedBeforeTheProfileRepliesShowTheMembersAlbums) {
    logIn();
    // The profile is opened through the navigator directly, because this test needs it while its
    // request is still on the way, and openAlbums waits for the reply.
    profile = std::dynamic_pointer_cast<ProfileViewController>(
        navigator->openURLAction(LTURLAction::actionWithURLPath("zd://profileNormal/3")));
    ASSERT_TRUE(profile);
    // Asking for the view loads it, which sends the profile's request. The check after it guards
    // the whole test: with the reply already in, the early switch would not be tried at all.
    profile->view();
    ASSERT_TRUE(profile->requests()->isLoading()) << "the profile has not answered yet";
    profile->segmentedControl()->setSelectedSegmentIndex(1);
    profile->segmentsController()->indexDidChangeForSegmentedControl(profile->segmentedControl().get());
    auto albums = profile->child<ProfilePhotosAlbumsViewController>();
    ASSERT_TRUE(albums);
    ASSERT_TRUE(settle([&] { return !profile->requests()->isLoading() && !albums->requests()->isLoading(); }));
    std::vector<Value> asked = requestsFor("get_albums");
    ASSERT_FALSE(asked.empty());
    // Every album request is checked, not just the last, as one sent before the profile's reply
    // might have asked for the logged-in member's albums instead.
    for (const Value& request : asked) EXPECT_EQ(field(request, "userid"), "3");
    bool canoe = false;
    for (const auto& row : rows(albums)) canoe = canoe || (row && row->title() == std::optional<std::string>("Canoe"));
    EXPECT_TRUE(canoe) << "member 3's album";
    // The person is logged in, so an Action button here would mean the list had taken member 3's
    // albums for their own.
    EXPECT_EQ(rightButtonKind(), "Refresh") << "no New Album on another member's photos";
}

class AlbumOnTabletTest : public AlbumTest {
protected:
    // The device is chosen before the base class sets up, since that is where the options are put
    // to use; changed afterwards, the test would run on the default device.
    void SetUp() override {
        driverOptions.profile = UIDeviceProfile::tablet();
        AlbumTest::SetUp();
    }
    // Bottom left, far from a popover under a button at the top right.
    void tapBeside(const Ref<UIActionSheet>& sheet) {
        // The point suits a tablet held upright, 1024 high. In landscape the screen is 768 high
        // and a tap at 900 would miss it, so tests that turn the tablet cannot use this helper.
        driver->tapAt(CGPointMake(10, 900));
        EXPECT_TRUE(driver->runUntil([&] { return !sheet->isVisible(); }, 20));
        // The sheet can be gone from the screen before the remaining work of closing it is done,
        // so the driver runs on until the screens have had their say.
        driver->runUntilIdle();
    }
};

TEST_F(AlbumOnTabletTest, ATapBesideTheAlbumsMenuGivesTheActionButtonBack) {
    logIn();
    Ref<ProfilePhotosAlbumsViewController> albums = openAlbums("zd://profile");
    ASSERT_TRUE(albums && albums->canAdd());
    const size_t loads = requestsFor("get_albums").size();
    albums->multiButtonPressed();
    driver->runUntilIdle();
    // The test keeps its own references to the menu and the button. The list lets go of its menu
    // when it closes, yet tapBeside still has to ask that same menu whether it is visible.
    Ref<UIActionSheet> menu = albums->actionSheet();
    ASSERT_TRUE(menu && menu->isVisible());
    Ref<UIBarButtonItem> action = profile->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->isEnabled());
    tapBeside(menu);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_FALSE(albums->actionSheet());
    // The same number of loads as before means that closing the menu this way did not set off a
    // refresh.
    EXPECT_EQ(requestsFor("get_albums").size(), loads) << "the tap beside is a cancel";
}

TEST_F(AlbumOnTabletTest, ATapBesideTheUploadMenuLetsThePhotosBeLeft) {
    logIn();
    Ref<ProfilePhotosPhotosViewController> photos = openOwnAlbum();
    ASSERT_TRUE(photos && photos->navigationItem()->rightBarButtonItem());
    photos->doAddPhoto();
    driver->runUntilIdle();
    Ref<UIActionSheet> menu = photos->actionSheet();
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_FALSE(photos->navigationItem()->rightBarButtonItem()->isEnabled());
    // Back is hidden as well while the menu is open, so both ways on are closed until it ends; the
    // tap beside it has to bring back the two together.
    EXPECT_TRUE(photos->navigationItem()->hidesBackButton());
    tapBeside(menu);
    EXPECT_TRUE(photos->navigationItem()->rightBarButtonItem()->isEnabled()) << "Add works again";
    EXPECT_FALSE(photos->navigationItem()->hidesBackButton()) << "Back shows again";
    EXPECT_FALSE(photos->actionSheet());
    // The photos are still the top screen, the very same object, so the tap counted as no choice
    // of a picture source.
    EXPECT_EQ(top<ProfilePhotosPhotosViewController>(), photos) << "no picker was opened";
    EXPECT_TRUE(driver->savePNG(test::picturePath("photos-after-tap-beside-tablet.png")));
}

// The picker hangs from the Add button under the bar; the screen's title
// stays in sight and the picker can be left by a tap beside it.
TEST_F(AlbumOnTabletTest, ThePhotoPickerHangsFromTheAddButton) {
    logIn();
    Ref<ProfilePhotosPhotosViewController> photos = openOwnAlbum();
    ASSERT_TRUE(photos && photos->navigationItem()->rightBarButtonItem());
    photos->doAddPhoto();
    driver->runUntilIdle();
    ASSERT_TRUE(pressSheet("From Photos"));
    driver->runUntilIdle();
    Ref<UIPopoverController> popover = photos->popover();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionUp);
    const Ref<UIView>& panel = popover->panel();
    // Converting to a null view gives window coordinates. The panel, the bar and the title sit in
    // different parent views, and their frames can be compared only once they share these.
    CGRect picker = panel->convertRectToView(panel->bounds(), nullptr);
    UINavigationBar& bar = *photos->navigationController()->navigationBar();
    CGRect barFrame = bar.convertRectToView(bar.bounds(), nullptr);
    EXPECT_GT(picker.origin.x, CGRectGetMidX(barFrame)) << "on the right, under Add";
    // Ten points of overlap are allowed for the arrow, which points up at the button; the rest of
    // the panel has to start below the bar.
    EXPECT_GE(picker.origin.y, CGRectGetMaxY(barFrame) - 10) << "only the arrow reaches into the bar";
    Ref<UIView> title = driver->findView(photos->navigationItem()->title());
    ASSERT_TRUE(title);
    CGRect titleFrame = title->convertRectToView(title->bounds(), nullptr);
    // The middle of the title stands for the whole: it must not lie under the panel.
    EXPECT_FALSE(CGRectContainsPoint(picker, CGPointMake(CGRectGetMidX(titleFrame), CGRectGetMidY(titleFrame))))
        << "the title stays in sight";
    EXPECT_TRUE(driver->savePNG(test::picturePath("photo-picker-tablet.png")));

    driver->tapAt(CGPointMake(10, 900));
    // The screen gives up its popover once the closing is finished, so the wait is for the
    // reference to go. Add and Back are checked after that, as they come back with it.
    ASSERT_TRUE(driver->runUntil([&] { return !photos->popover(); }, 120));
    driver->runUntilIdle();
    EXPECT_TRUE(photos->navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(photos->navigationItem()->hidesBackButton());
}

TEST_F(AlbumOnTabletTest, AWidePhotoKeepsItsProportionsInItsThumbnailAndCover) {
    checkAWidePhotoKeepsItsProportions("album-tablet");
}

// Turned to landscape before the picture is picked, the preview is made for
// the turned screen: the picture spans it, above the caption strip and the
// toolbar, and its caption editor covers the screen with its bar across it.
TEST_F(AlbumOnTabletTest, AnUploadPreviewOpenedInLandscapeFitsThePictureToTheTurnedScreen) {
    logIn();
    useOwnTemporaryFolder();
    placePicture("bench.png", 400, 300);
    Ref<ProfilePhotosPhotosViewController> photos = openOwnAlbum();
    ASSERT_TRUE(photos);
    // The turn comes before the sheet is opened, so the preview is built for landscape from the
    // start. The phone test covers a preview that is turned while open.
    driver->rotate(UIInterfaceOrientationLandscapeLeft);
    photos->doAddPhoto();
    ASSERT_TRUE(pressSheet("From Photos"));
    ASSERT_TRUE(photos->popover());
    // On the tablet the picker is the popover's content and not the top screen, which is why
    // previewOfPickedPicture is not used here.
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(photos->popover()->contentViewController());
    ASSERT_TRUE(picker);
    picker->pickFile("bench.png");
    driver->runUntilIdle();
    Ref<ProfilePhotosPhotosPreviewViewController> preview = top<ProfilePhotosPhotosPreviewViewController>();
    ASSERT_TRUE(preview);
    UIView& screen = *preview->view();
    // The upright tablet's width of 768 becomes its height, less 20 for the status bar: 748.
    EXPECT_EQ(screen.bounds().size, CGSizeMake(1024, 748)) << "the landscape screen under the status bar";
    Ref<UIView> picture = screen.subviews().front();
    Ref<UIView> caption = screen.viewWithTag(ProfilePhotosPhotosPreviewViewController::CaptionTag);
    Ref<UIView> toolbar = screen.viewWithTag(ProfilePhotosPhotosPreviewViewController::ToolbarTag);
    ASSERT_TRUE(picture && caption && toolbar);
    // From 748 the toolbar takes 44, which leaves 704, and the caption strip another 44, so the
    // picture is 660 high.
    EXPECT_EQ(picture->frame(), CGRectMake(0, 0, 1024, 704 - 44)) << "as wide as the turned screen";
    EXPECT_LE(CGRectGetMaxY(picture->frame()), caption->frame().origin.y) << "above the caption strip";
    EXPECT_EQ(caption->frame().size.width, 1024);
    EXPECT_EQ(toolbar->frame(), CGRectMake(0, 748 - 44, 1024, 44));
    EXPECT_TRUE(driver->savePNG(test::picturePath("photo-preview-landscape-tablet.png")));

    ASSERT_TRUE(driver->tap("Edit Caption"));
    driver->runUntilIdle();
    driver->typeText("Oak bench");
    driver->runUntilIdle();
    const Ref<LTPostController>& editor = preview->captionEditor();
    ASSERT_TRUE(editor);
    // The editor is checked against the same 1024 by 748, so one laid out for the upright screen,
    // 768 wide, would fail here and its bar on the next check.
    EXPECT_EQ(editor->view()->bounds().size, CGSizeMake(1024, 748));
    EXPECT_EQ(editor->navigatorBar()->frame().size.width, 1024) << "the Cancel and Done bar spans the editor";
    EXPECT_TRUE(driver->savePNG(test::picturePath("caption-editor-landscape-tablet.png")));
    ASSERT_TRUE(driver->tap("Done"));
    driver->runUntilIdle();
    // Done must both store the text in the preview and show it in the strip, so the value and the
    // view are checked apart.
    EXPECT_EQ(preview->caption(), "Oak bench");
    EXPECT_TRUE(driver->findView("Oak bench")) << "the caption strip shows it";
    EXPECT_TRUE(driver->savePNG(test::picturePath("photo-preview-captioned-landscape-tablet.png")));
}

} // namespace
} // namespace zd
