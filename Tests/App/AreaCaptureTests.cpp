/*
 * Drives a whole area capture through a simulated session and checks what the person would notice:
 * the pasteboard, the pill, sounds, beeps and log lines. The shortcut starts a capture, a press
 * and drag mark the rectangle, the release grabs it, and the recognition's outcome is acted on
 * only once run() lets the pending work finish. key() and mouse() return true when the program
 * keeps the event and false when it passes on to the application. pill() gives an empty string for
 * the loading spinner and nullopt for no pill. The last two tests skip the events and hand results
 * straight to the delegate.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "App/AppDelegate.hpp"
#include "Core/FeedbackManager.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Session/ProgramScreen.hpp"
#include "Support/AreaCaptureTest.hpp"
#include "Support/LogCapture.hpp"
#include "Support/SimTest.hpp"
#include "Support/TapEvents.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv::test {
namespace {

TEST_F(AreaCaptureTest, DraggingOverLargeTextCopiesWhatARecognitionReadsThere) {
    sim().eventStream().setPointer({50, 50});
    EXPECT_TRUE(key(kKey2, command | shift));
    ASSERT_TRUE(capturing());

    // Every press, drag, move and release goes to the capture.
    EXPECT_TRUE(mouse(EventType::mouseMoved, {110, 120}));
    EXPECT_TRUE(mouse(EventType::leftMouseDown, {110, 125}));
    EXPECT_TRUE(mouse(EventType::leftMouseDragged, {400, 180}));
    EXPECT_TRUE(mouse(EventType::leftMouseDragged, {700, 215}));
    EXPECT_TRUE(mouse(EventType::leftMouseUp, {700, 215}));
    // Between the grab and the result the loading spinner shows.
    EXPECT_EQ(pill(), "");
    run();
    EXPECT_FALSE(capturing());
    EXPECT_EQ(sim().pasteboardString(), "Recognise this line");
    EXPECT_EQ(pill(), "Copied");
    ASSERT_FALSE(sim().playedSounds().empty());
    EXPECT_EQ(sim().playedSounds().back().file.filename(), "type3_copy.wav");
    EXPECT_EQ(sim().capture().recognitions, 1);
}

TEST_F(AreaCaptureTest, KoreanIsReadAsWellAsEnglish) {
    // The text and font are set before the shortcut so that the grab shows them. The font has to
    // hold both Hangul and Latin glyphs, and the drag below ends at x 800 rather than 700.
    field->setValue(u"안녕하세요 English words");
    field->setFont(sim::TextStyle{"Noto Sans CJK KR", 32});
    key(kKey2, command | shift);
    mouse(EventType::leftMouseDown, {110, 125});
    mouse(EventType::leftMouseUp, {800, 215});
    run();
    EXPECT_EQ(sim().pasteboardString(), "안녕하세요 English words");
}

TEST_F(AreaCaptureTest, TheModelsLoadOnceOffTheMainThreadFromTheStartOfACapture) {
    // Run alone (as ctest runs every test), nothing in the process has captured: launching
    // loaded nothing.
    const int loadsBefore = sim::SimCapture::modelLoads();
    // The load count belongs to the process, not to the test, so zero can be expected only when no
    // other test is to run with this one.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_EQ(loadsBefore, 0);
    }
    key(kKey2, command | shift);
    // They load while the person drags, on a thread of their own: once at most, and again
    // only where a test before this one in the process loaded them from another folder.
    const int loadsAfterStart = sim::SimCapture::modelLoads();
    // Run alone, the count goes from 0 to 1 by the time the key press returns. After a test that
    // loaded the same models it stays at its earlier value, which is already at least 1.
    EXPECT_GE(loadsAfterStart, 1);
    EXPECT_LE(loadsAfterStart, loadsBefore + 1);
    for (int capture = 0; capture < 2; ++capture) {
        // The press above already started the first capture; pressing again in the first pass
        // would cancel it.
        if (capture > 0) key(kKey2, command | shift);
        mouse(EventType::leftMouseDown, {110, 125});
        mouse(EventType::leftMouseUp, {700, 215});
        // Emptied before each result arrives, so the second pass can't succeed on the text the
        // first one left. Setting it after the release is early enough, as the text is written
        // during run().
        sim().setPasteboardString("");
        run();
        EXPECT_EQ(sim().pasteboardString(), "Recognise this line");
    }
    EXPECT_EQ(sim::SimCapture::modelLoads(), loadsAfterStart);
    // Must hold a value before the next line dereferences it.
    ASSERT_TRUE(sim::SimCapture::modelLoadThread());
    EXPECT_NE(*sim::SimCapture::modelLoadThread(), std::this_thread::get_id());
}

// A main screen of one pixel a point with a taller Retina screen beside it, lower down: the
// capture's dim and hole lie where the drag is on the second screen, and its grab is taken at
// that screen's two pixels a point and read.
TEST_F(AreaCaptureTest, ACaptureOnA2xScreenBesideA1xMainScreenIsGrabbedAt2x) {
    sim().clearScreens();
    sim().addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 1);
    // This screen spans x 1440 to 3360, so the drag from x 1550 to 2340 lies wholly on it and none
    // of the grab comes from the 1x screen.
    sim().addScreen(Rect(1440, -180, 1920, 1080), std::nullopt, 2);
    auto& app = sim().addApplication("com.apple.Preview.second", "Preview");
    auto line = sim::makeTextElement("AXStaticText", Rect(1560, 640, 760, 80), u"Read on Retina");
    line->setFont(sim::TextStyle{"Liberation Sans", 32});
    app.addWindow("Scan", Rect(1540, 600, 800, 300))->add(line);
    sim().activate(app.pid);
    run();

    ASSERT_TRUE(key(kKey2, command | shift));
    sim().dispatch().advance(0.2);  // the dim has faded in
    mouse(EventType::leftMouseDown, {1550, 625});
    mouse(EventType::leftMouseDragged, {2340, 715});
    sim().dispatch().advance(0.05);
    const sim::Compositor compositor(sim());
    // Composes a square of 2 by 2 points around the place, at two pixels a point, and reads the
    // red channel there. The window behind both places is white, so one channel is enough to tell
    // dimmed from clear.
    const auto level = [&](Point at) {
        return compositor.drawArea(Rect(at.x - 1, at.y - 1, 2, 2), 2).at(at).red;
    };
    EXPECT_GE(level({1800, 670}), 230);  // in the hole: the window's white, faintly tinted
    // The drag ends at y 715 and the window reaches down to y 900, so this place is outside the
    // hole but still over white. 255 * 0.76 is 193.8, which rounds to 194; 192 to 196 passes.
    EXPECT_NEAR(level({1800, 800}), int(255 * 0.76 + 0.5), 2);  // below it: dimmed
    mouse(EventType::leftMouseUp, {2340, 715});
    // Checked before run(): the release itself takes the grab, and only the reading is left for
    // later.
    ASSERT_EQ(sim().capture().grabs.size(), 1u);
    const auto& grab = sim().capture().grabs.front();
    ASSERT_TRUE(grab.image);
    EXPECT_EQ(grab.image->scale, 2);
    // The drag is 2340 - 1550 = 790 points wide, which makes 1580 pixels at this screen's scale. A
    // grab at the main screen's scale would be 790.
    EXPECT_EQ(grab.image->width, 2 * 790);
    run();
    EXPECT_EQ(sim().pasteboardString(), "Read on Retina");
}

TEST_F(AreaCaptureTest, WithoutScreenRecordingTheCaptureFindsNoTextAndBeeps) {
    // The picture then shows the desktop where the other applications' windows are.
    sim().capture().screenRecordingGranted = false;
    // A marker: finding it again at the end shows that the failed capture neither wrote to the
    // pasteboard nor cleared it.
    sim().setPasteboardString("kept");
    captureTheLine();
    EXPECT_FALSE(capturing());
    EXPECT_EQ(pill(), "No Text");
    EXPECT_EQ(sim().beepCount(), 1);
    EXPECT_EQ(sim().pasteboardString(), "kept");
}

TEST_F(AreaCaptureTest, ListingThisProgramAsExcludedLeavesItsCaptureWorking) {
    // This program is frontmost while its capture runs; the gate must still route to it.
    platform::defaults().set(
        DefaultsKey::excludedAppBundleIDs,
        platform::PropertyValue(platform::PropertyValue::Array{*sim().ownBundleIdentifier}));
    // Preferences are reloaded after each write to the defaults, so that the program works from
    // the new value before the next event.
    PreferencesManager::shared().reload();
    sim().capture().recognitionFails = true;
    sim().setPasteboardString("kept");
    // Starts a capture and confirms that this program has become frontmost, without which the
    // exclusion would not be put to the test. The lambda has to return void because it uses
    // ASSERT, and a failed ASSERT leaves only the lambda, not the test.
    const auto startCapture = [&] {
        EXPECT_TRUE(key(kKey2, command | shift));
        run();
        ASSERT_TRUE(capturing());
        ASSERT_EQ(sim().frontmostPid, sim().ownPid);
    };

    startCapture();
    EXPECT_TRUE(key(kEscape, 0));
    EXPECT_FALSE(capturing());
    EXPECT_EQ(pill(), "Cancelled");
    run();

    startCapture();
    EXPECT_TRUE(key(kKey2, command | shift));  // a second press cancels
    EXPECT_FALSE(capturing());
    run();

    startCapture();
    EXPECT_TRUE(mouse(EventType::mouseMoved, {110, 120}));
    EXPECT_TRUE(mouse(EventType::leftMouseDown, {110, 125}));
    EXPECT_TRUE(mouse(EventType::leftMouseUp, {700, 215}));
    run();
    // Three captures were started but only the last was released over a rectangle; the two
    // cancelled ones took no grab. The rectangle runs from the press to the release: 700 - 110 =
    // 590 wide and 215 - 125 = 90 high.
    ASSERT_EQ(sim().capture().grabs.size(), 1u);
    EXPECT_EQ(sim().capture().grabs.front().quartzRect, Rect(110, 125, 590, 90));
    EXPECT_EQ(pill(), "No Text");
    EXPECT_EQ(sim().pasteboardString(), "kept");
}

TEST_F(AreaCaptureTest, WithFeedbackOffTheCaptureShowsNoLoadingPill) {
    platform::defaults().set(DefaultsKey::feedback, false);
    PreferencesManager::shared().reload();
    sim().capture().recognitionFails = true;
    key(kKey2, command | shift);
    mouse(EventType::leftMouseDown, {110, 125});
    mouse(EventType::leftMouseUp, {300, 300});
    // The capture counts as running until its result is handled, even though the button is already
    // up.
    EXPECT_TRUE(capturing());
    EXPECT_EQ(pill(), std::nullopt);
    run();
    EXPECT_EQ(pill(), std::nullopt);
    // The feedback setting silences the pill but not the beep.
    EXPECT_EQ(sim().beepCount(), 1);
}

TEST_F(AreaCaptureTest, AModelThatFailsToLoadReadsNothingAndTheProgramKeepsRunning) {
    LogCapture log(sim());
    sim().setPasteboardString("kept");
    // A data folder holding one model: the other fails to load, before (kor) or after (eng) the
    // one that loads.
    const struct {
        const char* held;
        const char* missing;
    } cases[] = {{"eng", "kor"}, {"kor", "eng"}};
    int captures = 0;
    for (const auto& c : cases) {
        // mkdtemp writes the folder's name over the X characters, so it needs a writable array,
        // filled afresh for each case.
        char pattern[] = "/tmp/lv-models-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        const std::filesystem::path folder = made;
        const std::string model = std::string(c.held) + ".traineddata";
        // Links to the installed Tesseract data, so that folder must hold both models.
        // create_symlink does not check that its target exists; a dangling link would make the
        // held model fail as well.
        std::filesystem::create_symlink("/usr/share/tesseract-ocr/5/tessdata/" + model,
                                        folder / model);
        // A new folder for each case makes the models load again instead of reusing those of an
        // earlier test or case.
        sim().capture().recognitionDataFolder = folder.string() + "/";
        // The second attempt shows that a failed load is not taken for a finished one: it fails,
        // beeps and logs again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            captureTheLine();
            EXPECT_FALSE(capturing());
            EXPECT_EQ(pill(), "No Text");
            // Beeps add up over both cases, so the expected count runs 1, 2, 3, 4.
            EXPECT_EQ(sim().beepCount(), ++captures);
        }
        const auto lines = log.lines("[AreaCapture] Text recognition failed");
        // One line for each failed capture so far: 2 after the first case, 4 after the second. The
        // last line is therefore from the current case and must name its missing model and folder.
        ASSERT_EQ(lines.size(), std::size_t(captures));
        EXPECT_NE(lines.back().find("\"" + std::string(c.missing) + "\" could not be loaded from " +
                                    folder.string()),
                  std::string::npos)
            << lines.back();
        // Removes the link itself, not the installed model it points to.
        std::filesystem::remove_all(folder);
    }
    EXPECT_EQ(sim().pasteboardString(), "kept");
}

TEST_F(AreaCaptureTest, TheShortcutTogglesTheCaptureAndItsRepeatsAreSwallowed) {
    LogCapture log(sim());
    sim().setPasteboardString("kept");
    // The keypad's 2 works like the one in the number row, and the log below writes both the same
    // way.
    EXPECT_TRUE(key(kKeypad2, command | shift));
    EXPECT_TRUE(capturing());
    EXPECT_TRUE(key(kKey2, command | shift, true));  // held down: nothing more
    EXPECT_TRUE(capturing());
    EXPECT_TRUE(key(kKey2, command | shift));  // a second press cancels
    EXPECT_FALSE(capturing());
    EXPECT_EQ(pill(), "Cancelled");
    EXPECT_EQ(sim().pasteboardString(), "kept");
    // Exactly two lines for three key events: the repeat is swallowed without being logged.
    EXPECT_EQ(log.lines("[keyDown]"),
              (std::vector<std::string>{"[keyDown] ⌘ + ⇧ + 2 pressed -> startAreaCapture",
                                        "[keyDown] ⌘ + ⇧ + 2 toggled off AreaCapture"}));

    // Other chords with the 2 key are typing.
    EXPECT_FALSE(key(kKey2, command | shift | platform::EventFlags::control));
    EXPECT_FALSE(key(kKey2, command | shift | platform::EventFlags::alternate));
    EXPECT_FALSE(capturing());
}

TEST_F(AreaCaptureTest, EscapeDuringRecognitionCancelsAndTheLateTextIsDropped) {
    LogCapture log(sim());
    sim().capture().recognitionFails = true;
    sim().setPasteboardString("kept");
    key(kKey2, command | shift);
    mouse(EventType::leftMouseDown, {110, 125});
    mouse(EventType::leftMouseUp, {700, 215});
    ASSERT_TRUE(capturing());
    ASSERT_EQ(pill(), "");  // loading
    EXPECT_TRUE(key(kEscape, 0));
    EXPECT_FALSE(capturing());
    EXPECT_EQ(pill(), "Cancelled");
    EXPECT_EQ(log.lines("[keyDown] ESC"),
              (std::vector<std::string>{"[keyDown] ESC pressed during AreaCapture: cancelling"}));
    // Lets the abandoned recognition finish. If its empty result were still handled, there would
    // be a beep, so the zero count below is what shows that it was dropped.
    run();
    EXPECT_EQ(sim().pasteboardString(), "kept");
    EXPECT_EQ(sim().beepCount(), 0);
    // Esc with nothing running passes to the application.
    EXPECT_FALSE(key(kEscape, 0));
}

TEST_F(AreaCaptureTest, APressDuringACaptureStartsTheDragAndLogsIt) {
    LogCapture log(sim());
    sim().capture().recognitionFails = true;
    key(kKey2, command | shift);
    // The fractions show how the log writes a position: 110.7 becomes 110, cut off rather than
    // rounded.
    EXPECT_TRUE(mouse(EventType::leftMouseDown, {110.7, 125.2}));
    EXPECT_TRUE(AreaCaptureManager::shared().isDragging);
    EXPECT_EQ(
        log.lines("[eventTap] Snip"),
        (std::vector<std::string>{"[eventTap] Snip-to-Text drag capture started at (110, 125)"}));
    mouse(EventType::leftMouseUp, {300, 300});
    run();
    // Nothing recognised: the "No Text" pill and a beep, the pasteboard untouched.
    EXPECT_EQ(pill(), "No Text");
    EXPECT_EQ(sim().beepCount(), 1);
    // The release was the capture's; the next one is an ordinary click's.
    EXPECT_FALSE(mouse(EventType::leftMouseDown, {300, 300}));
    EXPECT_FALSE(mouse(EventType::leftMouseUp, {300, 300}));
}

TEST_F(AreaCaptureTest, ADisabledProgramLeavesTheShortcutAloneButFinishesARunningDrag) {
    sim().capture().recognitionFails = true;
    key(kKey2, command | shift);
    mouse(EventType::leftMouseDown, {110, 125});
    platform::defaults().set(DefaultsKey::enabled, false);
    PreferencesManager::shared().reload();
    // Switching the program off in mid-drag must not let the rest of the drag through, or the
    // application would get a release whose press it never saw.
    EXPECT_TRUE(mouse(EventType::leftMouseDragged, {300, 300}));
    EXPECT_TRUE(mouse(EventType::leftMouseUp, {300, 300}));
    run();
    EXPECT_FALSE(capturing());
    EXPECT_FALSE(key(kKey2, command | shift));
    EXPECT_FALSE(capturing());
    // Calls the delegate directly, past the handling of the shortcut, to show that starting a
    // capture is itself refused while the program is disabled.
    delegate->startAreaCapture();
    EXPECT_FALSE(capturing());
}

TEST_F(AreaCaptureTest, TheResultIsTrimmedCopiedAndConfirmedOrReportedAsNoText) {
    const Rect rect(100, 100, 300, 80);
    // Trimming affects only the ends: the first case keeps its inner line break. Text that is only
    // white space trims to nothing and counts as no text, while no result at all is silent, with
    // neither pill nor beep.
    const struct {
        std::optional<std::string> text;  // none: no result
        bool feedback;
        std::optional<std::string> pasteboard;
        std::optional<std::string> pill;
        int beeps;
        bool copySound;
    } cases[] = {
        {"\n\n Two lines\nof text \n\n", true, "Two lines\nof text", "Copied", 0, true},
        {" \n \n", true, "kept", "No Text", 1, false},
        {"", false, "kept", std::nullopt, 1, false},
        {"Quiet", false, "Quiet", std::nullopt, 0, true},
        {std::nullopt, true, "kept", std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        const std::string label = c.text.value_or("<none>");
        platform::defaults().set(DefaultsKey::feedback, c.feedback);
        PreferencesManager::shared().reload();
        sim().setPasteboardString("kept");
        // Starts from the loading state, so the missing pill in the last case means that the
        // handler took the spinner down.
        delegate->overlay->showLoading({200, 200}, {rect});
        // Beeps and sounds accumulate over the loop, so each case is judged by how far the counts
        // rise from here.
        const int beeps = sim().beepCount();
        const auto sounds = sim().playedSounds().size();
        delegate->handleAreaCaptureResult(
            c.text ? std::optional<AreaCaptureResult>({*c.text, rect, {400, 180}}) : std::nullopt);
        EXPECT_EQ(sim().pasteboardString(), c.pasteboard) << label;
        EXPECT_EQ(pill(), c.pill) << label;
        EXPECT_EQ(sim().beepCount() - beeps, c.beeps) << label;
        EXPECT_EQ(sim().playedSounds().size() - sounds, c.copySound ? 1u : 0u) << label;
        // Clears this case's pill so that it can't be mistaken for the next one's.
        delegate->overlay->feedbackController().hideCopiedPill();
    }
}

TEST_F(AreaCaptureTest, NoCopiedPillWhenThePasteboardRefusesTheText) {
    // A refused write must not be confirmed: the beep is the only sign, and "No Text" does not
    // show either, since there was text.
    sim().pasteboardRefusesWrites = true;
    delegate->handleAreaCaptureResult(AreaCaptureResult{"text", Rect(0, 0, 50, 50), {50, 50}});
    EXPECT_EQ(pill(), std::nullopt);
    EXPECT_EQ(sim().beepCount(), 1);
}

}  // namespace
}  // namespace lv::test
