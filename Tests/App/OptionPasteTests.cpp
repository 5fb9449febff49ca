/*
 * Exercises the Option gesture over a text field: the preview of the clipboard while Option is
 * held, and the paste that optionClickPaste() makes by posting key events. The tests set the
 * pasteboard and the held modifiers on the simulated system, move the pointer and advance virtual
 * time, then read the outcome from the field, the pill, the posted events and the sounds. The
 * posted keys reach the field only while the queue runs, so run() comes before its text is
 * checked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Support/AppCoreTest.hpp"
#include "Support/LogCapture.hpp"

namespace lv::test {
namespace {

class OptionPasteTest : public AppCoreTest {
protected:
    OptionPasteTest() { front(*editor); }
};

TEST_F(OptionPasteTest, PreviewTextIsTheFirstLineCutAt24Characters) {
    // The ellipsis marks left-out text of either kind: 30 digits are cut after 24, and a 16
    // character line gets it because more lines follow, while exactly 24 digits stay as they are.
    // A thumb with a skin tone is two code points but counts as one character, so the cut never
    // parts them. Blank or missing text gives no preview rather than an empty one.
    struct Case {
        std::optional<std::string> pasteboard;
        std::optional<std::string> preview;
    } cases[] = {
        {"  Short first line\n\nA further line", "Short first line…"},
        {"123456789012345678901234567890", "123456789012345678901234…"},
        {"123456789012345678901234", "123456789012345678901234"},
        {"\t \r\n Indented line \t\r\n", "Indented line"},
        {"👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽"
         "👍"
         "🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽",
         "👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽"
         "👍"
         "🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽…"},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        sim().setPasteboardString(c.pasteboard);
        EXPECT_EQ(delegate->currentClipboardPreviewText(), c.preview) << c.pasteboard.value_or("-");
    }
}

TEST_F(OptionPasteTest, OptionAloneOverAFieldPreviewsThePasteboardAfterATenthOfASecond) {
    sim().setPasteboardString("  Short first line\n\nA further line");
    hold(kOption);
    moveTo(inField(5));
    auto& feedback = delegate->overlay->feedbackController();
    EXPECT_FALSE(previewText(feedback));
    EXPECT_TRUE(shown().empty());  // Option alone selects nothing
    advance(0.09);                 // one timer tick, before 0.1 s
    EXPECT_FALSE(previewText(feedback));
    // Brings the wait to 0.17 s in all, past the 0.1 s delay with room for the timer's tick.
    advance(0.08);
    EXPECT_EQ(previewText(feedback), "Paste: Short first line…");

    editor->focus(nullptr);  // off the field, and no focused field to fall back on
    moveTo({900, 700});
    advance(0.2);  // the preview fades out
    EXPECT_FALSE(previewText(feedback));
    editor->focus(field);
    hold(kOption);
    moveTo(inField(5));
    advance(0.1);
    EXPECT_EQ(previewText(feedback), "Paste: Short first line…");
    hold(kOption | kCommand);  // another combination ends the preview
    moveTo(inField(5));
    advance(0.2);
    EXPECT_FALSE(previewText(feedback));
    EXPECT_FALSE(delegate->optionHoldStart);
}

TEST_F(OptionPasteTest, PastesIntoTheFieldWithThreeTaggedEventsAndConfirms) {
    LogCapture log(sim());
    // Start 4 and length 5 cover offsets 4 to 8, the part that the paste has to replace.
    field->selectedRange = Range{4, 5};  // "quick"
    sim().setPasteboardString("slow");
    hold(kOption);
    const Point click = inField(6);
    EXPECT_TRUE(delegate->optionClickPaste(click, editor->pid));
    run();

    EXPECT_EQ(field->value(),
              u"The slow brown fox jumps. A second sentence follows it. And a third.");
    const auto posted = sim().postedEvents();
    ASSERT_EQ(posted.size(), 3u);
    const platform::EventType types[] = {platform::EventType::keyDown, platform::EventType::keyUp,
                                         platform::EventType::flagsChanged};
    // Option is still held at this point, yet the key down carries Command alone, so the receiving
    // application sees a plain Command shortcut. The last two events leave no modifier set.
    const std::uint64_t flags[] = {kCommand, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(posted[i].pid);  // into the system's stream
        EXPECT_EQ(posted[i].event.type, types[i]);
        EXPECT_EQ(posted[i].event.flags, flags[i]);
        EXPECT_EQ(posted[i].event.field(platform::EventField::eventSourceUserData),
                  PreferencesManager::syntheticTag);
    }
    EXPECT_EQ(posted[0].event.field(platform::EventField::keyboardEventKeycode), 9);
    EXPECT_EQ(posted[1].event.field(platform::EventField::keyboardEventKeycode), 9);

    EXPECT_EQ(pillText(), "Pasted");
    ASSERT_FALSE(sim().playedSounds().empty());
    EXPECT_EQ(sim().playedSounds().back().file.filename(), "type3_paste.wav");
    ASSERT_EQ(log.lines("[eventTap] -> TRIGGERED PASTE at ").size(), 1u);
    EXPECT_NE(log.lines("[eventTap] -> TRIGGERED PASTE at ")[0].find(", caret=Optional(("),
              std::string::npos);

    // Hovering stays off while Option is held, and for 0.8 s after the paste.
    hold(kCommand | kOption);
    hoverAt(inField(8));
    advance(1.0);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(delegate->pasteSuppressHover);
    // The 1.0 s that just passed is longer than the 0.8 s pause, but the suppression stayed
    // because Option was down. It ends at the first hover after Option is released.
    hold(kCommand);
    hoverAt(inField(8));
    EXPECT_EQ(shownKey(), keyOf(editor->pid, "The slow brown fox jumps."));
    EXPECT_FALSE(delegate->pasteSuppressHover);
}

TEST_F(OptionPasteTest, PasteWithoutCaretOrFeedbackOrEvents) {
    // No caret: the pill goes to the press location; no feedback: no pill, the sound all the same.
    editor->focus(nullptr);
    sim().setPasteboardString("x");
    delegate->optionClickPaste({300, 300}, editor->pid);
    EXPECT_EQ(pillText(), "Pasted");
    EXPECT_EQ(field->value(),
              u"The quick brown fox jumps. A second sentence follows it. And a third.");

    platform::defaults().set(DefaultsKey::feedback, false);
    PreferencesManager::shared().reload();
    // Removes the pill of the first paste, which would otherwise be taken for one shown by the
    // second.
    clearPill();
    sim().eventsUnavailable = true;  // nothing can be posted: the rest still happens
    const auto sounds = sim().playedSounds().size();
    delegate->optionClickPaste(inField(3), editor->pid);
    EXPECT_FALSE(pillText());
    EXPECT_EQ(sim().postedEvents().size(), 3u);  // only the first paste's
    EXPECT_EQ(sim().playedSounds().size(), sounds + 1);
}

}  // namespace
}  // namespace lv::test
