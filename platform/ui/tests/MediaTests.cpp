// The picker, the mail sheet, location, movies: the desktop stand-ins
// driven through the test driver, which records the programs they start.
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CLLocationManager.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/MPMoviePlayerController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/LocationSource.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"
#include "platform/ui/tests/support/TurnSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zd;

namespace {

// The smallest app that can present something: a key window with one root controller whose view
// fills it. Tests present through `root` and later ask it what is still presented. `window` and
// `root` are empty until driver.start(app) has run the launch callback, so the driver must be
// started before a test uses them.
class PresentingApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        root = make<UIViewController>();
        window->addSubview(root->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UIViewController> root;
};

// A temporary folder that goes with the test.
struct Folder {
    Folder() {
        // The process id keeps test programs running side by side out of each other's folder.
        // Within one process the path is the same each time, so a test holds one Folder at a time.
        path = std::filesystem::temp_directory_path() / ("zd-media-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// Fills an image context with one colour and writes it out as a PNG. The scale of 1 makes points
// and pixels the same, so a size of 40 by 40 gives 1600 pixels, which the pixel limit test counts
// on. The folder must exist already, since an output stream creates files but no directories.
void writePicture(const std::string& path, CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    UIColor::colorWithRed(0, 0.5, 1, 1)->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    // The image has to be fetched before this, because ending the context takes away what was
    // drawn. Each begin needs its end, or later drawing would land in a leftover context.
    UIGraphicsEndImageContext();
    std::optional<Data> png = UIImagePNGRepresentation(image);
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a picker can read it. Binary mode keeps the PNG bytes from being changed as text.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
}

// Records what the picker reports. After a pick it closes the picker itself, at once and through
// the presenter; a cancel is only counted, so in tests with this delegate a picker that closes
// after Cancel did so on its own.
class PickerDelegate : public UIImagePickerControllerDelegate {
public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo& info) override {
        picked = info;
        picker.presentingViewController()->dismissModalViewControllerAnimated(false);
    }
    void imagePickerControllerDidCancel(UIImagePickerController&) override { ++cancelled; }
    // Empty until a pick arrives, which lets a test tell a refused picture from a chosen one.
    std::optional<UIImagePickerMediaInfo> picked;
    int cancelled = 0;
};

// The folder holds one file for each outcome: a small picture that is accepted, a larger one over
// the limit, a text file that is not listed, and a .jpg with text inside that is listed but
// refused when tapped.
TEST(ImagePicker, ListsOnlyPicturesAndHandsTheChosenOneToTheDelegate) {
    Folder folder;
    writePicture(folder.file("beach.png"), CGSizeMake(8, 6));
    writePicture(folder.file("big.png"), CGSizeMake(40, 40));
    std::ofstream(folder.file("notes.txt")) << "not a picture";
    std::ofstream(folder.file("broken.jpg")) << "not a picture either";
    // The directory is a static setting that outlives any one picker and this test. Each picker
    // test therefore sets its own folder before presenting and resets the setting at the end, when
    // Folder deletes the directory.
    UIImagePickerController::setPicturesDirectory(folder.path.string());

    auto app = make<PresentingApp>();
    UITestDriver driver;
    driver.start(app);
    auto picker = make<UIImagePickerController>();
    auto delegate = make<PickerDelegate>();
    picker->setPickerDelegate(delegate);
    app->root->presentModalViewController(picker, false);
    driver.runUntilIdle();
    // The names come in alphabetical order. broken.jpg is among them although it holds no picture,
    // so being listed does not promise that a file can be decoded; that shows only on the tap.
    EXPECT_EQ(picker->pictureNames(), (std::vector<std::string>{"beach.png", "big.png", "broken.jpg"}));
    EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera));

    // Over the pixel limit, or not a picture after all: refused, the list stays.
    const auto limit = UIImage::maximumPixelCount();
    // The limit lies between the two real pictures: 8 x 6 = 48 pixels pass, 40 x 40 = 1600 do not.
    // It is static too, so the old value is kept in `limit` and put back after the loop.
    UIImage::setMaximumPixelCount(1000);
    for (const char* name : {"big.png", "broken.jpg"}) {
        ASSERT_TRUE(driver.tap(name)) << name;
        driver.runUntilIdle();
        // An ASSERT, because front() below needs a list that is not empty. The count of one also
        // relies on the OK press that ends each round; an alert left open would be counted in the
        // next.
        ASSERT_EQ(UIAlertView::visibleAlertViews().size(), 1u) << name;
        EXPECT_EQ(UIAlertView::visibleAlertViews().front()->title(), "Cannot Use Picture");
        ASSERT_TRUE(driver.pressAlertButton("OK"));
        driver.runUntilIdle();
        EXPECT_FALSE(delegate->picked);
    }
    UIImage::setMaximumPixelCount(limit);

    ASSERT_TRUE(driver.tap("beach.png"));
    driver.runUntilIdle();
    ASSERT_TRUE(delegate->picked);
    EXPECT_EQ(delegate->picked->originalImage->size().width, 8);
    EXPECT_EQ(delegate->picked->originalImage->size().height, 6);
    // The path handed over must equal the string Folder::file builds, so the picker has to join
    // directory and name in the same form.
    EXPECT_EQ(delegate->picked->path, folder.file("beach.png"));
    EXPECT_FALSE(app->root->modalViewController());
    UIImagePickerController::setPicturesDirectory("");
}

// The folder stays empty, which brings up the "No Pictures" text. PickerDelegate does nothing but
// count a cancel, so the dismissal checked at the end is the picker's own work.
TEST(ImagePicker, CancelTellsTheDelegateAndCloses) {
    Folder folder;
    UIImagePickerController::setPicturesDirectory(folder.path.string());
    auto app = make<PresentingApp>();
    UITestDriver driver;
    driver.start(app);
    auto picker = make<UIImagePickerController>();
    auto delegate = make<PickerDelegate>();
    picker->setPickerDelegate(delegate);
    app->root->presentModalViewController(picker, false);
    driver.runUntilIdle();
    EXPECT_TRUE(driver.findView("No Pictures"));
    ASSERT_TRUE(driver.tap("Cancel"));
    driver.runUntilIdle();
    EXPECT_EQ(delegate->cancelled, 1);
    EXPECT_FALSE(app->root->modalViewController());
    UIImagePickerController::setPicturesDirectory("");
}

// Closes the picker as screens do: animated, through the screen that
// presented it or through the picker itself, or leaves it to the picker.
class ClosingDelegate : public UIImagePickerControllerDelegate {
public:
    enum Way { ByThePresentingScreen, ByThePicker, LeftToThePicker };
    // The presenter is held by a strong Ref, so the delegate keeps that screen alive. A test that
    // expects the screen to be let go must reset this field as well as its own Refs.
    ClosingDelegate(Way way, Ref<UIViewController> presenter) : way(way), presenter(std::move(presenter)) {}
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo&) override {
        close(picker);
    }
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override { close(picker); }
    // Both callbacks end here, so `calls` counts every answer, picked or cancelled. With
    // LeftToThePicker neither branch is taken and the count is all that happens.
    void close(UIImagePickerController& picker) {
        ++calls;
        // The dismissal is animated, so the picker is still in the window when this returns. That
        // is the span of time in which the tests send a second tap or a second close.
        if (way == ByThePresentingScreen) presenter->dismissModalViewControllerAnimated(true);
        else if (way == ByThePicker) picker.dismissModalViewControllerAnimated(true);
    }
    Way way;
    Ref<UIViewController> presenter;
    int calls = 0;
};

// The picker over a screen that is itself presented (a page pushed in a
// presented navigation controller): however its delegate closes it, while
// that closing still runs neither the picker's own close nor a second tap on
// it may climb on and close the screen under it.
TEST(ImagePicker, ClosingItNeverClosesTheScreenThatPresentedIt) {
    Folder folder;
    writePicture(folder.file("beach.png"), CGSizeMake(8, 6));
    UIImagePickerController::setPicturesDirectory(folder.path.string());
    // `way` selects who closes the picker, and `pick` selects which delegate callback leads there:
    // true goes through pickFile, false through cancel.
    struct Case {
        const char* what;
        ClosingDelegate::Way way;
        bool pick;
    };
    const Case cases[] = {
        {"cancelled, closed by the presenting screen", ClosingDelegate::ByThePresentingScreen, false},
        {"cancelled, closed by the picker", ClosingDelegate::ByThePicker, false},
        {"cancelled, left to the picker", ClosingDelegate::LeftToThePicker, false},
        {"picked, closed by the presenting screen", ClosingDelegate::ByThePresentingScreen, true},
        {"picked, closed by the picker", ClosingDelegate::ByThePicker, true},
    };
    auto app = make<PresentingApp>();
    UITestDriver driver;
    driver.start(app);
    // A second tap lands while the picker slides away.
    for (const int taps : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + std::string(taps == 2 ? ", tapped twice" : ""));
            auto page = make<UIViewController>();
            // Two layers are built so that a dismissal climbing too far shows: root presents the
            // navigation controller, which holds the page, and the picker comes up over that. One
            // step too many would take the navigation controller away.
            auto sheet = make<UINavigationController>(make<UIViewController>());
            app->root->presentModalViewController(sheet, false);
            sheet->pushViewController(page, false);
            driver.runUntilIdle();
            auto picker = make<UIImagePickerController>();
            // A new delegate for each case, so `calls` starts at zero and the expected count is
            // one whatever ran before.
            auto delegate = make<ClosingDelegate>(c.way, page);
            picker->setPickerDelegate(delegate);
            page->presentModalViewController(picker, true);
            driver.runUntilIdle();
            // The page was asked to present, yet the picker hangs on the navigation controller
            // around it. A dismissal sent to the page must therefore find its way to that
            // controller and stop there.
            ASSERT_EQ(sheet->modalViewController(), picker);

            // The loop is not run between the taps, so the second arrives while the dismissal
            // started by the first is still under way. The picker is called directly, without
            // depending on a button or row that can still be hit.
            for (int tap = 0; tap < taps; ++tap) {
                if (c.pick) picker->pickFile("beach.png");
                else picker->cancel();
            }
            driver.runUntilIdle();
            // One call even after two taps: the picker remembers that it has answered. Told twice,
            // the delegate would dismiss twice, and the second dismissal could reach the screen
            // below.
            EXPECT_EQ(delegate->calls, 1);
            EXPECT_FALSE(sheet->modalViewController()) << "the picker closed";
            EXPECT_FALSE(picker->view()->window());
            EXPECT_EQ(app->root->modalViewController(), sheet) << "the screen under the picker stays";
            EXPECT_EQ(sheet->topViewController(), page);
            EXPECT_TRUE(page->isVisible());
            EXPECT_TRUE(page->view()->window());

            // Clears the navigation controller off the root so that the next case starts with
            // nothing presented.
            app->root->dismissModalViewControllerAnimated(false);
            driver.runUntilIdle();
        }
    }
    UIImagePickerController::setPicturesDirectory("");
}

// A screen (a composer) closes its picker, animated, and is closed itself
// while the picker still slides away, as a composer cancelled or answered
// at that moment is: the composer leaves, whether it was presented alone or
// in a navigation controller and closed animated or at once, the picker's
// view goes with it, and the screen it was opened from stays. A second close
// of the leaving composer is the same one; once let go, the composer is not
// touched by the picker's end.
TEST(ImagePicker, TheScreenThatClosedItCanCloseItselfWhileItLeaves) {
    Folder folder;
    UIImagePickerController::setPicturesDirectory(folder.path.string());
    // `closes` is how many dismissals the composer is sent while its picker is leaving, and
    // `animated` applies to those, not to the picker, whose own closing is animated in each case.
    struct Case {
        const char* what;
        bool inNavigation;
        bool animated;
        int closes;
    };
    const Case cases[] = {
        {"in a navigation controller, closed animated", true, true, 1},
        {"in a navigation controller, closed at once", true, false, 1},
        {"in a navigation controller, closed twice", true, true, 2},
        {"presented alone, closed animated", false, true, 1},
        {"presented alone, closed at once", false, false, 1},
        {"presented alone, closed twice", false, true, 2},
    };
    auto app = make<PresentingApp>();
    UITestDriver driver;
    driver.start(app);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen the composer is opened from is presented too: a close
        // that climbs past the composer would take it away.
        auto under = make<UIViewController>();
        app->root->presentModalViewController(under, false);
        auto composer = make<UIViewController>();
        // `sheet` is what gets presented and `composer` is what is asked to close. Presented alone
        // they are two Refs to the same controller; otherwise `sheet` is the navigation controller
        // around the composer.
        Ref<UIViewController> sheet = composer;
        if (c.inNavigation) sheet = make<UINavigationController>(composer);
        under->presentModalViewController(sheet, false);
        driver.runUntilIdle();
        auto picker = make<UIImagePickerController>();
        auto delegate = make<ClosingDelegate>(ClosingDelegate::ByThePresentingScreen, composer);
        picker->setPickerDelegate(delegate);
        composer->presentModalViewController(picker, true);
        driver.runUntilIdle();
        // The composer answers with the picker in both arrangements, also when a navigation
        // controller stands between them.
        ASSERT_EQ(composer->modalViewController(), picker);

        // The delegate answers the cancel with an animated dismissal. The loop is not run before
        // the next check, which confirms that the picker's view is still in the window; otherwise
        // the closes below would test nothing.
        picker->cancel();
        ASSERT_TRUE(picker->view()->window()) << "the picker is on its way out";
        // The composer's picker is already leaving, so a dismissal sent now has to mean the
        // composer itself. A second one must not go on to `under`, which is why `under` is checked
        // at the end.
        for (int close = 0; close < c.closes; ++close) composer->dismissModalViewControllerAnimated(c.animated);
        EXPECT_FALSE(under->modalViewController()) << "the composer closed";
        // Without animation the views must be gone before the loop turns. The animated cases are
        // checked for that only after runUntilIdle.
        if (!c.animated) {
            EXPECT_FALSE(sheet->view()->window()) << "the composer left at once";
            EXPECT_FALSE(picker->view()->window()) << "and the picker with it";
        }
        // The test's strong Refs are `sheet`, `composer` and the delegate's `presenter`. They are
        // dropped before the loop runs, so the picker's dismissal finishes without the test
        // keeping its presenter alive, and a Ref kept by mistake afterwards shows as a weak
        // pointer that has not expired.
        Weak<UIViewController> weakSheet = sheet;
        sheet.reset();
        composer.reset();
        delegate->presenter.reset();
        driver.runUntilIdle();
        EXPECT_TRUE(weakSheet.expired()) << "the composer was let go";
        EXPECT_FALSE(picker->view()->window());
        // The picker outlives its presenter here, because the test still holds it. Its link back
        // must be cleared, not left pointing at a controller that is gone.
        EXPECT_FALSE(picker->presentingViewController());
        EXPECT_FALSE(picker->isVisible());
        EXPECT_EQ(app->root->modalViewController(), under) << "the screen under the composer stays";
        EXPECT_TRUE(under->isVisible());
        EXPECT_FALSE(under->view()->isHidden());
        EXPECT_TRUE(under->view()->window());

        app->root->dismissModalViewControllerAnimated(false);
        driver.runUntilIdle();
    }
    UIImagePickerController::setPicturesDirectory("");
}

// Escape is the picker's Cancel: as it comes up and once it is up, with the
// keys up in the screen under it or not, turned or not. An alert over the
// picker answers Escape first; once the picker has gone, Escape has nothing
// of it left to close.
TEST(ImagePicker, EscapeIsItsCancel) {
    Folder folder;
    // A file that is listed but cannot be decoded: tapping it raises an alert over the picker
    // without finishing the pick.
    std::ofstream(folder.file("broken.jpg")) << "not a picture";
    UIImagePickerController::setPicturesDirectory(folder.path.string());
    // `keysUp` puts the keyboard up in the screen below before the picker comes. With
    // `waitsUntilUp` false, Escape is pressed while the picker is still sliding in, and the alert
    // part is skipped.
    struct Case {
        const char* what;
        bool keysUp;
        UIInterfaceOrientation orientation;
        bool waitsUntilUp;
    };
    const Case cases[] = {
        {"keys down, up", false, UIInterfaceOrientationPortrait, true},
        {"keys down, coming up", false, UIInterfaceOrientationPortrait, false},
        {"keys up, up", true, UIInterfaceOrientationPortrait, true},
        {"keys up, coming up", true, UIInterfaceOrientationPortrait, false},
        {"turned, keys up, up", true, UIInterfaceOrientationLandscapeRight, true},
        {"turned, keys down, coming up", false, UIInterfaceOrientationLandscapeLeft, false},
    };
    auto app = make<test::EmptyWindowApp>();
    UITestDriver driver;
    driver.start(app);
    auto root = make<test::TurningRoot>();
    app->window->addSubview(root->view());
    auto field = make<UITextField>(CGRectMake(20, 60, 280, 31));
    root->view()->addSubview(field);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.rotate(c.orientation);
        if (c.keysUp) {
            ASSERT_TRUE(field->becomeFirstResponder());
        }
        driver.runUntilIdle();
        // Makes sure the case really starts as its table row says before the picker is presented.
        ASSERT_EQ(driver.application()->isKeyboardVisible(), c.keysUp);
        auto picker = make<UIImagePickerController>();
        auto delegate = make<PickerDelegate>();
        picker->setPickerDelegate(delegate);
        root->presentModalViewController(picker, true);
        if (c.waitsUntilUp) {
            driver.runUntilIdle();
            ASSERT_TRUE(picker->isVisible());
            ASSERT_TRUE(driver.tap("broken.jpg"));
            ASSERT_EQ(UIAlertView::visibleAlertViews().size(), 1u);
            // The first of two Escapes. It must go to the topmost thing, the alert, and no
            // further: the cancel count stays at 0 and the picker stays presented until the next
            // press.
            driver.pressKey(UIKey::Escape);
            EXPECT_TRUE(UIAlertView::visibleAlertViews().empty()) << "the alert answered";
            EXPECT_EQ(delegate->cancelled, 0);
            EXPECT_EQ(root->modalViewController(), picker) << "the picker stays";
        }

        // The loop is not run between this press and the checks below, so the picker must be out
        // of the window when pressKey returns, even if it was still coming up.
        driver.pressKey(UIKey::Escape);
        EXPECT_EQ(delegate->cancelled, 1);
        EXPECT_FALSE(root->modalViewController()) << "the picker closed";
        EXPECT_FALSE(picker->view()->window());
        EXPECT_TRUE(root->isVisible());
        driver.pressKey(UIKey::Escape);
        EXPECT_EQ(delegate->cancelled, 1) << "nothing more to cancel";

        // Puts the keyboard away and the screen upright, then lets both settle, so that the next
        // case sets its own state from the same start.
        field->resignFirstResponder();
        driver.rotate(UIInterfaceOrientationPortrait);
        driver.runUntilIdle();
    }
    UIImagePickerController::setPicturesDirectory("");
}

// Keeps the results in order, so a second report would show as an extra entry, and notes whether
// the latest one carried an error. It closes the sheet at once through its presenter.
class MailDelegate : public MFMailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                       MFMailComposeResult result,
                                                       const std::optional<Error>& error) override {
        results.push_back(result);
        failed = error.has_value();
        controller.presentingViewController()->dismissModalViewControllerAnimated(false);
    }
    std::vector<MFMailComposeResult> results;
    bool failed = false;
};

// Once constructed, a filled-in compose sheet is on screen and ready for taps. The members are
// made before the constructor body runs and destroyed in reverse order, so the composer and
// delegate Refs go before the driver and the app.
struct MailFixture {
    MailFixture() {
        driver.start(app);
        composer->setMailComposeDelegate(delegate);
        composer->setToRecipients({"ann@example.org", "bob@example.org"});
        composer->setCcRecipients({"cy@example.org"});
        composer->setSubject("Shared post");
        // The body is HTML and holds a link, a line break and an entity, one of each thing that
        // has to be turned into plain text before it is sent.
        composer->setMessageBody("Look: <a href=\"https://forum.example/p/1\">the post</a><br/>Fish &amp; chips", true);
        app->root->presentModalViewController(composer, false);
        driver.runUntilIdle();
    }
    Ref<PresentingApp> app = make<PresentingApp>();
    UITestDriver driver;
    Ref<MFMailComposeViewController> composer = make<MFMailComposeViewController>();
    Ref<MailDelegate> delegate = make<MailDelegate>();
};

TEST(MailComposer, SendHandsTheMessageToXdgEmailAsArguments) {
    if (!MFMailComposeViewController::canSendMail()) GTEST_SKIP() << "xdg-email is not installed";
    MailFixture mail;
    ASSERT_TRUE(mail.driver.tap("Send"));
    mail.driver.runUntilIdle();
    // The arguments form a list, not a shell line, so spaces and the newline need no quoting. The
    // link became its text followed by the address in brackets, the break a newline, and the
    // entity a plain ampersand. The To addresses come last, without an option in front.
    const std::vector<std::vector<std::string>> expected{
        {"xdg-email", "--utf8", "--cc", "cy@example.org", "--subject", "Shared post", "--body",
         "Look: the post (https://forum.example/p/1)\nFish & chips", "ann@example.org", "bob@example.org"}};
    EXPECT_EQ(mail.driver.launchedPrograms(), expected);
    EXPECT_EQ(mail.delegate->results, std::vector<MFMailComposeResult>{MFMailComposeResultSent});
    EXPECT_FALSE(mail.app->root->modalViewController());
}

// The To addresses are passed to xdg-email as bare arguments, so one that begins with dashes would
// be taken for an option.
TEST(MailComposer, AnAddressThatWouldReadAsAnOptionIsRefused) {
    if (!MFMailComposeViewController::canSendMail()) GTEST_SKIP() << "xdg-email is not installed";
    MailFixture mail;
    auto to = std::static_pointer_cast<UITextField>(mail.driver.findView("To:"));
    ASSERT_TRUE(to);
    // One good address beside the bad one: the whole send is refused, not just the bad entry
    // dropped.
    to->setText("ann@example.org, --attach=/etc/passwd");
    ASSERT_TRUE(mail.driver.tap("Send"));
    mail.driver.runUntilIdle();
    EXPECT_TRUE(mail.driver.launchedPrograms().empty());
    // A refusal is no result. The delegate hears nothing and the sheet stays open, so the address
    // can be corrected or, as below, the sheet cancelled.
    EXPECT_TRUE(mail.delegate->results.empty());
    ASSERT_EQ(UIAlertView::visibleAlertViews().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlertViews().front()->title(), "Invalid Address");
    mail.driver.pressAlertButton("OK");

    ASSERT_TRUE(mail.driver.tap("Cancel"));
    mail.driver.runUntilIdle();
    EXPECT_EQ(mail.delegate->results, std::vector<MFMailComposeResult>{MFMailComposeResultCancelled});
    EXPECT_TRUE(mail.driver.launchedPrograms().empty());
}

TEST(MailComposer, WithoutAMailProgramSendSaysSoAndFails) {
    // Copied into a string before the change, because setenv may invalidate the pointer that
    // getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    Folder empty;
    // With an empty folder as the whole search path no program can be found by name, even on a
    // machine that has xdg-email.
    setenv("PATH", empty.path.c_str(), 1);
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());
    {
        // The inner scope ends the fixture and its driver before PATH is restored, so all the
        // sheet's work happens under the empty path.
        MailFixture mail;
        ASSERT_TRUE(mail.driver.tap("Send"));
        mail.driver.runUntilIdle();
        // Send can still be tapped when canSendMail is false. It then reports a failure with an
        // error to the delegate and shows an alert to the user; both are expected.
        EXPECT_EQ(mail.delegate->results, std::vector<MFMailComposeResult>{MFMailComposeResultFailed});
        EXPECT_TRUE(mail.delegate->failed);
        ASSERT_EQ(UIAlertView::visibleAlertViews().size(), 1u);
        EXPECT_EQ(UIAlertView::visibleAlertViews().front()->title(), "No Mail Program");
        EXPECT_TRUE(mail.driver.launchedPrograms().empty());
    }
    setenv("PATH", path.c_str(), 1);
}

// Closes the sheet as the screens do: animated, through the screen that
// presented it.
class ClosingMailDelegate : public MFMailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller, MFMailComposeResult result,
                                                       const std::optional<Error>&) override {
        results.push_back(result);
        controller.presentingViewController()->dismissModalViewControllerAnimated(true);
    }
    std::vector<MFMailComposeResult> results;
};

// A second tap on Send or Cancel while the sheet slides away does nothing:
// the delegate told again would close the screen under the sheet, and the
// mail would go out twice.
TEST(MailComposer, ASecondTapWhileTheSheetLeavesDoesNothing) {
    auto app = make<PresentingApp>();
    UITestDriver driver;
    driver.start(app);
    std::vector<std::pair<std::string, MFMailComposeResult>> buttons{{"Cancel", MFMailComposeResultCancelled}};
    // Cancel is tried on every machine, Send only where a mail program exists, since otherwise its
    // result would be a failure.
    if (MFMailComposeViewController::canSendMail()) buttons.emplace_back("Send", MFMailComposeResultSent);
    for (const auto& [button, result] : buttons) {
        SCOPED_TRACE(button);
        auto under = make<UIViewController>();
        app->root->presentModalViewController(under, false);
        auto sheet = make<MFMailComposeViewController>();
        auto delegate = make<ClosingMailDelegate>();
        sheet->setMailComposeDelegate(delegate);
        sheet->setToRecipients({"ann@example.org"});
        under->presentModalViewController(sheet, false);
        driver.runUntilIdle();
        // The driver's list grows over the whole test, so each round compares with the count taken
        // here. Send must add exactly one program for two taps, Cancel none.
        const size_t launched = driver.launchedPrograms().size();

        for (int tap = 0; tap < 2; ++tap) {
            if (button == "Send") sheet->send();
            else sheet->cancel();
        }
        driver.runUntilIdle();
        EXPECT_EQ(delegate->results, std::vector<MFMailComposeResult>{result});
        EXPECT_EQ(driver.launchedPrograms().size(), launched + (button == "Send" ? 1 : 0));
        EXPECT_FALSE(sheet->view()->window());
        EXPECT_EQ(app->root->modalViewController(), under) << "the screen under the sheet stays";
        EXPECT_TRUE(under->isVisible());
        app->root->dismissModalViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// Collects fixes and errors in the order they come. `hadPrevious` tells only about the latest fix.
class LocationDelegate : public CLLocationManagerDelegate {
public:
    void locationManagerDidUpdateToLocationFromLocation(CLLocationManager&, const Ref<CLLocation>& location,
                                                        const Ref<CLLocation>& previous) override {
        fixes.push_back(location);
        hadPrevious = previous != nullptr;
    }
    void locationManagerDidFailWithError(CLLocationManager&, const Error& error) override { errors.push_back(error); }
    std::vector<Ref<CLLocation>> fixes;
    bool hadPrevious = false;
    std::vector<Error> errors;
};

TEST(Location, AFixedPlaceAnswersFromTheRunLoop) {
    // Latitude, longitude and accuracy, in that order, as the checks below read them back.
    setenv("ZENDREL_LOCATION", "52.52,13.405,25", 1);
    UITestDriver driver;
    driver.start(make<PresentingApp>());
    EXPECT_TRUE(CLLocationManager::locationServicesEnabled());
    auto manager = make<CLLocationManager>();
    auto delegate = make<LocationDelegate>();
    manager->setDelegate(delegate);
    manager->startUpdatingLocation();
    // Starting must not call the delegate from inside startUpdatingLocation; the fix is queued and
    // arrives when the loop runs.
    EXPECT_TRUE(delegate->fixes.empty());
    driver.runUntilIdle();
    ASSERT_EQ(delegate->fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate->fixes[0]->coordinate().latitude, 52.52);
    EXPECT_DOUBLE_EQ(delegate->fixes[0]->coordinate().longitude, 13.405);
    EXPECT_DOUBLE_EQ(delegate->fixes[0]->horizontalAccuracy(), 25);
    EXPECT_FALSE(delegate->hadPrevious);

    // Stopped before the loop turns: the queued fix is dropped.
    manager->stopUpdatingLocation();
    // This start queues a new fix and the stop after it withdraws it. The count stays at 1 after
    // the loop has run, so nothing from either start came late.
    manager->startUpdatingLocation();
    manager->stopUpdatingLocation();
    driver.runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 1u);
    unsetenv("ZENDREL_LOCATION");
}

TEST(Location, UnreadableSettingsFixNothing) {
    // After the first entry, each setting breaks one rule: no longitude, words for numbers,
    // latitude beyond 90, longitude beyond 180, a negative accuracy, a fourth field, and a number
    // too large for a double.
    for (const char* setting : {"", "52.5", "north,east", "91,0", "0,181", "1,2,-5", "1,2,3,4", "1e999,2"}) {
        setenv("ZENDREL_LOCATION", setting, 1);
        EXPECT_FALSE(CLLocationManager::fixedLocation()) << setting;
    }
    // Two fields are enough, as the accuracy may be left out, and a minus sign is fine for
    // degrees.
    setenv("ZENDREL_LOCATION", "-33.9,151.2", 1);
    ASSERT_TRUE(CLLocationManager::fixedLocation());
    EXPECT_DOUBLE_EQ(CLLocationManager::fixedLocation()->coordinate().latitude, -33.9);
    unsetenv("ZENDREL_LOCATION");
}

TEST(Location, WithoutASourceUpdatingFailsWithLocationUnavailable) {
    unsetenv("ZENDREL_LOCATION");
    // With the variable unset, the system's location service is the other source. Where it
    // answers, this failure cannot be produced, so the test is skipped.
    if (detail::LocationSource::serviceAvailable()) GTEST_SKIP() << "GeoClue answers on this machine";
    UITestDriver driver;
    driver.start(make<PresentingApp>());
    EXPECT_FALSE(CLLocationManager::locationServicesEnabled());
    auto manager = make<CLLocationManager>();
    auto delegate = make<LocationDelegate>();
    manager->setDelegate(delegate);
    manager->startUpdatingLocation();
    driver.runUntilIdle();
    // Exactly one error, even though the loop ran until idle: the failure is reported once and not
    // repeated.
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].domain(), kCLErrorDomain);
    EXPECT_EQ(delegate->errors[0].code(), kCLErrorLocationUnknown);
    EXPECT_EQ(delegate->errors[0].localizedDescription(), "location unavailable");
}

TEST(MoviePlayer, PlayHandsOnlyWebAndFileURLsToTheDesktop) {
    UITestDriver driver;
    driver.start(make<PresentingApp>());
    struct Case {
        const char* url;
        bool played;
    };
    const Case cases[] = {{"https://video.example/clip.mp4", true},
                          {"file:///home/me/clip.mp4", true},
                          {"javascript:alert(1)", false},
                          {"zd://thread/1", false}};
    // Built in table order from the cases that should play. Comparing the whole list at the end
    // also proves that the refused addresses started no program.
    std::vector<std::vector<std::string>> expected;
    for (const Case& c : cases) {
        // All four addresses must parse, since the result is dereferenced at once. The refusal
        // tested here is made by play(), not by the parser.
        auto player = make<MPMoviePlayerController>(*URL::parse(c.url));
        EXPECT_EQ(player->play(), c.played) << c.url;
        if (c.played) expected.push_back({"xdg-open", c.url});
    }
    EXPECT_EQ(driver.launchedPrograms(), expected);
}

} // namespace
