/*
 * Runs the reader's cut on a simulated desktop and checks how far it gets: the selection written,
 * the keys posted, the pasteboard, the text left and the failure reason. A fixture builds a
 * focused text area and a target in a Scene, a test or table row changes it, and runCut keeps the
 * reader's outcome for the assertions. Changes go in before runCut, except those hung on onValid,
 * which fires inside the cut. The validity predicate's calls count from 0 and mark the step where
 * something goes wrong. Later tests cut from a web page through text markers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::AXValue;
using sim::Fault;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// The three sentences start at units 0, 21 and 35: the first takes 20 units and a blank, the
// second 13 more, units 21 to 33. Ranges below are worked out from this text, so changing it means
// changing kRange, kAfterCut and the literal ranges in the table.
const std::u16string kText = u"First sentence here. Cut this one. Last one stays.";
const std::u16string kSentence = u"Cut this one.";
const Range kRange{21, 13};
// Both blanks around the removed sentence stay, the one at unit 20 and the one at unit 34, so two
// stand side by side.
const std::u16string kAfterCut = u"First sentence here.  Last one stays.";
const std::string kPrevious = "previous clip";

// A text area whose answers a test can script: a script that answers replaces the field's own
// answer for that read or write.
class ScriptedTextArea : public sim::SimTextElement {
public:
    using SimTextElement::SimTextElement;

    // The outer optional tells whether the script answers at all, the inner one is the answer
    // itself. An outer none passes the read on to the field, while an outer value holding none
    // makes the read return no value.
    std::function<std::optional<std::optional<AXValue>>(std::string_view)> readScript;
    // None passes the write on. True or false is returned without calling the field's own write,
    // so a scripted refusal neither moves the selection nor enters the field's record of writes.
    std::function<std::optional<bool>(std::string_view)> writeScript;

    std::optional<AXValue> attribute(std::string_view name) override {
        if (readScript)
            if (auto answer = readScript(name)) return *answer;
        return SimTextElement::attribute(name);
    }
    bool setAttribute(std::string_view name, const AXValue& value) override {
        if (writeScript)
            if (auto answer = writeScript(name)) return *answer;
        return SimTextElement::setAttribute(name, value);
    }
};

// Everything a case may change before the cut runs.
struct Scene {
    // Borrowed from the fixture's simulator. Table rows are handed nothing but the scene, so these
    // pointers are their way to the desktop and the application.
    sim::SimDesktop* desktop = nullptr;
    sim::SimApp* app = nullptr;
    std::shared_ptr<ScriptedTextArea> field;
    TextTarget target;
    // stillValid answers true for its first `validCalls` consultations (negative: always);
    // `onValid` sees each consultation's number first.
    int validCalls = -1;
    // Runs before the answer is worked out, so a change made here is already in place when the cut
    // goes on. The number it gets starts at 0.
    std::function<void(int)> onValid;
    int consultations = 0;
};

// The field's selection as read number `n` (1-based) reports it; every other read is the truth.
std::function<void(Scene&)> selectionOnRead(int n, Range reported) {
    return [n, reported](Scene& s) {
        // The count sits behind a shared pointer because std::function may copy the lambda, and
        // the copies have to advance the same number.
        auto reads = std::make_shared<int>(0);
        s.field->readScript =
            [reads, n, reported](std::string_view name) -> std::optional<std::optional<AXValue>> {
            // Short-circuiting keeps reads of other attributes out of the count. With n = 2, the
            // first range read passes through to the field, the second gets the reported range,
            // and later ones see the real selection again.
            if (name != "AXSelectedTextRange" || ++*reads != n) return std::nullopt;
            return std::optional<AXValue>(AXValue(reported));
        };
    };
}

class CutTest : public SimTest {
protected:
    // Leaves the field focused and the target in full agreement with it, so an unchanged scene
    // cuts successfully and a row needs to spoil just one thing.
    CutTest() {
        // Gives the pasteboard known contents, so that a restore can be told from a pasteboard
        // left empty.
        sim().setPasteboardString(kPrevious);
        scene.desktop = &sim();
        scene.app = &sim().addApplication("com.example.notes", "Notes");
        auto window = scene.app->addWindow("Note", Rect(100, 100, 800, 600));
        scene.field = window->add(
            std::make_shared<ScriptedTextArea>("AXTextArea", Rect(120, 140, 600, 300), kText));
        sim().activate(scene.app->pid);
        scene.app->focus(scene.field);
        // Filled by position: text, boxes, process, element, range, editability, then the web area
        // and its marker range, which stay empty for a native field. A member added or moved in
        // TextTarget shifts these values.
        scene.target = TextTarget{kSentence,      {Rect(120, 140, 100, 18)},
                                  scene.app->pid, scene.field->handle(),
                                  kRange,         true,
                                  std::nullopt,   std::nullopt};
    }

    bool runCut() {
        // Taken after the scene is arranged, so pasteboard changes made while arranging don't
        // count as the cut's.
        pasteboardCountBefore = sim().pasteboardChangeCount();
        AccessibilityReader reader;
        const bool done = reader.cut(scene.target, [this] {
            // The number is the count before this call: with validCalls = 2, calls 0 and 1 answer
            // true and call 2 answers false.
            const int n = scene.consultations++;
            if (scene.onValid) scene.onValid(n);
            return scene.validCalls < 0 || n < scene.validCalls;
        });
        // Copied out because the reader lives only for this call. After a success it is expected
        // to be empty.
        reason = reader.cutFailureReason;
        return done;
    }

    std::vector<sim::PostedEvent> posted() { return sim().postedEvents(); }
    // Compares change counts and not contents, so it stays true after the old contents have been
    // put back, and it counts another writer's change too.
    bool pasteboardWritten() { return sim().pasteboardChangeCount() != pasteboardCountBefore; }

    Scene scene;
    std::string reason;
    std::int64_t pasteboardCountBefore = 0;
};

// One row of the outcome table: how the cut ended and what it left behind.
struct Outcome {
    const char* name;
    // May be null, in which case the scene runs as the fixture built it.
    std::function<void(Scene&)> arrange;
    std::string reason;  // empty: the cut succeeds
    bool selected;       // the field took a selection from the cut
    bool posted;         // Command-X went out
    bool pasteboardWritten;
    std::optional<std::string> pasteboard;    // its contents afterwards
    std::optional<std::u16string> finalText;  // none: the text as arranged, untouched
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in Outcome's
// namespace. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << outcome.name;
}

class CutOutcomeTest : public CutTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(CutOutcomeTest, stopsAtItsStepAndLeavesTheFieldAndPasteboardAsShown) {
    const Outcome& c = GetParam();
    if (c.arrange) c.arrange(scene);
    // Read after arranging and before the cut, so rows that replace the text are compared with
    // their replacement and not with kText.
    const std::u16string arranged = scene.field->value();

    const bool done = runCut();

    // An empty reason is the table's one sign of an expected success, so the return value and the
    // reason have to agree.
    EXPECT_EQ(done, c.reason.empty());
    EXPECT_EQ(reason, c.reason);
    // A write the field refuses isn't recorded, so the row selectionWriteRefused expects false
    // here although the cut did try.
    EXPECT_EQ(scene.field->writes.count("AXSelectedTextRange") > 0, c.selected);
    EXPECT_EQ(!posted().empty(), c.posted);
    EXPECT_EQ(pasteboardWritten(), c.pasteboardWritten);
    EXPECT_EQ(sim().pasteboardString(), c.pasteboard);
    EXPECT_EQ(scene.field->value(), c.finalText.value_or(arranged));
}

// What the simulated field holds once changeValueAfterReads has struck. It has to stay below
// kText, since objects at namespace scope in one file are initialised in the order they are
// written.
const std::u16string kEdited = kText + u" (edited)";
// Optional so that it compares directly with pasteboardString, where none means that no string is
// held.
const std::optional<std::string> kCut = "Cut this one.";

// Accepted by `stillValid` this many times, then refused.
std::function<void(Scene&)> validFor(int calls) {
    // validFor(2) lets calls 0 and 1 pass and refuses call 2, the one made after selecting.
    return [calls](Scene& s) { s.validCalls = calls; };
}

// After the first row the failures follow the order of the cut's steps, and the invalid rows go
// through them once more. A cut stopped before its key normally brings back the old pasteboard;
// once the key is posted, a failure keeps what the application put there, as in otherTextDeleted
// with F. changeValueAfterReads places the edit: after 1 read it meets the exact check, after 2
// the check that follows the pasteboard write.
const Outcome kOutcomes[] = {
    // name, arrange, reason, selected, posted, pasteboard written, pasteboard, final text
    {"succeeds", nullptr, "", true, true, true, kCut, kAfterCut},
    {"notEditable", [](Scene& s) { s.target.isEditable = false; }, "editor-capability", false,
     false, false, kPrevious, std::nullopt},
    {"noElement", [](Scene& s) { s.target.element.reset(); }, "editor-capability", false, false,
     false, kPrevious, std::nullopt},
    {"readOnlyField", [](Scene& s) { s.field->values.insert_or_assign("AXReadOnly", true); },
     "editor-capability", false, false, false, kPrevious, std::nullopt},
    {"selectedTextNotSettable",
     [](Scene& s) { s.field->settableAttributes.erase("AXSelectedText"); }, "editor-capability",
     false, false, false, kPrevious, std::nullopt},
    {"valueUnreadable", [](Scene& s) { s.field->faults["AXValue"] = Fault::fail; },
     "editor-capability", false, false, false, kPrevious, std::nullopt},
    {"valueOver200000Units",
     [](Scene& s) { s.field->setValue(kText + std::u16string(200000, u'x')); }, "editor-capability",
     false, false, false, kPrevious, std::nullopt},
    {"noRange", [](Scene& s) { s.target.range.reset(); }, "select-highlighted-range", false, false,
     false, kPrevious, std::nullopt},
    {"textChangedSinceHover", [](Scene& s) { s.field->setValue(u"New. " + kText); },
     "validate-editor-text-offset", false, false, false, kPrevious, std::nullopt},
    {"hugeRecordedRange",
     [](Scene& s) {
         // Adding the length to this location exceeds the largest 64-bit value by 10, so a bounds
         // check has to compare without forming the sum. The row expects an ordinary refusal.
         s.target.range = Range{kMax - 3, 13};
     },
     "validate-editor-text-offset", false, false, false, kPrevious, std::nullopt},
    {"selectionWriteRefused",
     [](Scene& s) { s.field->faults["set:AXSelectedTextRange"] = Fault::fail; },
     "set-editor-selection", false, false, false, kPrevious, std::nullopt},
    {"selectionNeverReported",
     [](Scene& s) { s.field->faults["AXSelectedTextRange"] = Fault::wrongType; },
     "verify-editor-selection", true, false, false, kPrevious, std::nullopt},
    {"focusMovesOnSelect", [](Scene& s) { s.app->cutBehaviour.moveFocusOnSelect = true; },
     "editor-focus-after-selection", true, false, false, kPrevious, std::nullopt},
    {"selectionEmpty", selectionOnRead(2, Range{21, 0}), "read-editor-selection", true, false,
     false, kPrevious, std::nullopt},
    {"selectionNegative", selectionOnRead(2, Range{-1, 14}), "read-editor-selection", true, false,
     false, kPrevious, std::nullopt},
    {"selectionPastEnd", selectionOnRead(2, Range{40, 13}), "read-editor-selection", true, false,
     false, kPrevious, std::nullopt},
    {"selectionHugeLocation", selectionOnRead(2, Range{kMax, 13}), "read-editor-selection", true,
     false, false, kPrevious, std::nullopt},
    {"selectionHugeLength", selectionOnRead(2, Range{21, kMax}), "read-editor-selection", true,
     false, false, kPrevious, std::nullopt},
    {"selectionOfOtherText", selectionOnRead(2, Range{0, 20}), "match-highlighted-text", true,
     false, false, kPrevious, std::nullopt},
    {"exactSelectionWriteRefused",
     [](Scene& s) {
         // Only the second write of the range is refused. The first, which places the selection,
         // goes through to the field and is recorded, so the row still expects the field to have
         // taken a selection.
         auto writes = std::make_shared<int>(0);
         s.field->writeScript = [writes](std::string_view name) -> std::optional<bool> {
             if (name == "AXSelectedTextRange" && ++*writes == 2) return false;
             return std::nullopt;
         };
     },
     "verify-exact-selection", true, false, false, kPrevious, std::nullopt},
    {"selectedTextDisagrees",
     [](Scene& s) { s.field->faults["AXSelectedText"] = Fault::wrongType; },
     "verify-exact-selection", true, false, false, kPrevious, std::nullopt},
    {"valueEditedBeforeExactCheck", [](Scene& s) { s.field->changeValueAfterReads = 1; },
     "verify-exact-selection", true, false, false, kPrevious, kEdited},
    {"pasteboardRefusesWrite", [](Scene& s) { s.desktop->pasteboardRefusesWrites = true; },
     "clipboard-or-context-changed", true, false, true, std::nullopt, std::nullopt},
    {"valueEditedAfterPasteboardWrite", [](Scene& s) { s.field->changeValueAfterReads = 2; },
     "clipboard-or-context-changed", true, false, true, kPrevious, kEdited},
    {"otherCopyWhileCutting",
     [](Scene& s) {
         // Calls 0 to 5 pass. Call 6 comes after the cut's own pasteboard write, and there the
         // foreign copy lands first and the refusal follows, so the cut has to stop and yet leave
         // the newer contents in place.
         s.validCalls = 6;
         s.onValid = [d = s.desktop](int n) {
             if (n == 6) d->setPasteboardString("copied elsewhere");
         };
     },
     "clipboard-or-context-changed", true, false, true, "copied elsewhere", std::nullopt},
    {"noKeyboardEvents", [](Scene& s) { s.desktop->keyboardEventsUnavailable = true; },
     "send-native-cut", true, false, true, kPrevious, std::nullopt},
    {"keyIgnored", [](Scene& s) { s.app->cutBehaviour.ignoreKey = true; }, "verify-native-deletion",
     true, true, true, kCut, std::nullopt},
    {"otherTextDeleted", [](Scene& s) { s.app->cutBehaviour.deleteOtherText = true; },
     "verify-native-deletion", true, true, true, "F", kText.substr(1)},
    {"deletionAfterDeadline", [](Scene& s) { s.app->cutBehaviour.deleteDelay = 0.5; },
     "verify-native-deletion", true, true, true, kCut, std::nullopt},
    // The user leaves the selection at each consultation of stillValid in turn.
    {"invalidAtStart", validFor(0), "editor-capability", false, false, false, kPrevious,
     std::nullopt},
    {"invalidBeforeFocus", validFor(1), "editor-capability", false, false, false, kPrevious,
     std::nullopt},
    {"invalidAfterSelecting", validFor(2), "verify-editor-selection", true, false, false, kPrevious,
     std::nullopt},
    {"invalidWhileAwaitingFocus", validFor(3), "editor-focus-after-selection", true, false, false,
     kPrevious, std::nullopt},
    {"invalidAfterExactSelect", validFor(4), "verify-exact-selection", true, false, false,
     kPrevious, std::nullopt},
    {"invalidAfterExactChecks", validFor(5), "verify-exact-selection", true, false, false,
     kPrevious, std::nullopt},
    {"invalidAfterPasteboardWrite", validFor(6), "clipboard-or-context-changed", true, false, true,
     kPrevious, std::nullopt},
    {"invalidJustBeforeKey", validFor(7), "send-native-cut", true, false, true, kPrevious,
     std::nullopt},
    // After Command-X only the field decides.
    {"invalidAfterKey", validFor(8), "", true, true, true, kCut, kAfterCut},
};

// The row's name becomes part of the test name, so names have to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(CutOutcomes, CutOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

// What the pasteboard held comes back whole, of every type, when the cut stops before its key.
TEST_F(CutTest, stoppedCutPutsBackEveryTypeThePasteboardHeld) {
    namespace type = platform::PasteboardType;
    // Three items, two of them with two types each, so a restore limited to strings or to the
    // first item would fail. The length of 10 keeps the two zero bytes at the end of the PNG
    // entry.
    const std::vector<platform::PasteboardItem> held = {
        {{{type::string, "styled words"}, {type::rtf, "{\\rtf1 styled words}"}}},
        {{{type::png, std::string("\x89PNG\r\n\x1a\n\0\0", 10)}, {type::tiff, "II*\0"}}},
        {{{type::fileURL, "file:///Users/me/notes.txt"}}},
    };
    sim().setPasteboardItems(held);
    scene.validCalls = 7;  // the user lets go just before Command-X

    EXPECT_FALSE(runCut());
    EXPECT_EQ(reason, "send-native-cut");
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(sim().pasteboardItems(), held);
}

// Another writer since the cut's own write wins, whatever it wrote (here: an image only).
TEST_F(CutTest, stoppedCutLeavesAnotherWritersContentsAlone) {
    const std::vector<platform::PasteboardItem> theirs = {
        {{{platform::PasteboardType::png, "picture"}}}};
    // Call 6 still answers true and brings in the foreign contents; call 7 would refuse. The cut
    // therefore stops in either case, and the test leaves open at which step.
    scene.validCalls = 7;
    scene.onValid = [this, theirs](int n) {
        if (n == 6) sim().setPasteboardItems(theirs);
    };

    EXPECT_FALSE(runCut());
    EXPECT_EQ(sim().pasteboardItems(), theirs);
    // An image alone has no string, so none here shows that neither the old clip nor the cut
    // sentence was written over it.
    EXPECT_EQ(sim().pasteboardString(), std::nullopt);
}

TEST_F(CutTest, postsOneTaggedCommandXPairToTheFieldsProcessAfterEightConsultations) {
    ASSERT_TRUE(runCut());
    EXPECT_EQ(reason, "");
    // Calls 0 to 7 come before the key. The validFor rows of the table are numbered against this
    // total, so adding or removing a consultation in the cut shifts them.
    EXPECT_EQ(scene.consultations, 8);

    const auto events = posted();
    // ASSERT and not EXPECT: the loop below indexes two events, so the test has to end here if
    // fewer came.
    ASSERT_EQ(events.size(), 2u);
    const platform::EventType types[] = {platform::EventType::keyDown, platform::EventType::keyUp};
    // The Command flag, the key code and the tag are asked of the key-up as well as of the
    // key-down.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].pid, scene.app->pid);
        EXPECT_EQ(events[i].event.type, types[i]);
        EXPECT_EQ(events[i].event.flags, platform::EventFlags::command);
        EXPECT_EQ(events[i].event.field(platform::EventField::keyboardEventKeycode), 7);
        EXPECT_EQ(events[i].event.field(platform::EventField::eventSourceUserData),
                  PreferencesManager::syntheticTag);
    }
}

TEST_F(CutTest, cutsTextWithAnEmojiCountingUtf16Units) {
    scene.field->setValue(u"Start. Smile \U0001F600 please. End.");
    scene.target.text = u"Smile \U0001F600 please.";
    // The first sentence and its blank take 7 units. The second takes 16: Smile and a blank 6, the
    // emoji 2, a blank 1, please and its full stop 7. Counting the emoji as one unit would leave
    // the full stop behind.
    scene.target.range = Range{7, 16};

    ASSERT_TRUE(runCut()) << reason;
    EXPECT_EQ(scene.field->value(), u"Start.  End.");
    EXPECT_EQ(sim().pasteboardString(), "Smile \xF0\x9F\x98\x80 please.");
}

TEST_F(CutTest, focusesAnUnfocusedFieldFirst) {
    auto other = scene.app->windows()[0]->add(
        sim::makeTextElement("AXTextField", Rect(120, 460, 300, 22), u"Search"));
    // Takes the focus away from the field the fixture had focused, so the cut has to move it back
    // before the key can do its work there.
    scene.app->focus(other);

    ASSERT_TRUE(runCut()) << reason;
    EXPECT_EQ(scene.app->focusedElement(), scene.field);
    EXPECT_EQ(scene.field->value(), kAfterCut);
    EXPECT_EQ(other->value(), u"Search");
}

// An editor that widens the selection to the following blank: the cut narrows it again, so the
// blank stays in the field.
TEST_F(CutTest, narrowsASelectionReportedWithATrailingBlank) {
    // Read 2 reports units 21 to 34, one more than the sentence. The cut accepts this, where it
    // refuses the row selectionOfOtherText, because the text still matches apart from the blank.
    selectionOnRead(2, Range{21, 14})(scene);

    ASSERT_TRUE(runCut()) << reason;
    EXPECT_EQ(scene.field->writes.at("AXSelectedTextRange"), AXValue(kRange));
    EXPECT_EQ(scene.field->value(), kAfterCut);
}

TEST_F(CutTest, acceptsAFieldOfExactly200000Units) {
    // kText has 50 units, so 199950 units of padding bring the field exactly to the limit. The
    // refusing row valueOver200000Units has 200050.
    const std::u16string padding(200000 - kText.size(), u'x');
    scene.field->setValue(kText + padding);

    ASSERT_TRUE(runCut()) << reason;
    EXPECT_EQ(scene.field->value(), kAfterCut + padding);
}

TEST_F(CutTest, waitsForADeletionThatArrivesWithinTheDeadline) {
    // A deletion after 0.1 s is in time, while the row deletionAfterDeadline fails with 0.5 s, so
    // the deadline lies between the two.
    scene.app->cutBehaviour.deleteDelay = 0.1;

    ASSERT_TRUE(runCut()) << reason;
    EXPECT_EQ(scene.field->value(), kAfterCut);
    EXPECT_EQ(sim().pasteboardString(), kCut);
}

TEST_F(CutTest, countsAFieldThatStopsAnsweringAfterTheKeyAsCut) {
    // The key has no effect here, so the text is still in the field. The cut answers true all the
    // same: once the key is out, a value that can't be read counts as success and not as a failed
    // deletion.
    scene.app->cutBehaviour.ignoreKey = true;
    scene.onValid = [this](int n) {
        // Call 7 is the last before the key. A fault present from the start would stop the cut
        // early, as in the row valueUnreadable, and the key would not go out.
        if (n == 7) scene.field->faults["AXValue"] = Fault::fail;
    };

    EXPECT_TRUE(runCut()) << reason;
    EXPECT_EQ(posted().size(), 2u);
}

// The key is out before the user moves on: the answer follows the field, not the predicate.
TEST_F(CutTest, ignoresTheValidityPredicateOnceTheKeyIsPosted) {
    scene.app->cutBehaviour.deleteDelay = 0.05;
    // Calls 0 to 7 pass and a ninth would be refused. The delay makes the cut wait for the
    // deletion, which is where a further consultation would show.
    scene.validCalls = 8;

    EXPECT_TRUE(runCut()) << reason;
    EXPECT_EQ(scene.consultations, 8);
    EXPECT_EQ(scene.field->value(), kAfterCut);
}

TEST_F(CutTest, restoresAnEmptyPasteboardWhenStoppingBeforeTheKey) {
    // None differs from an empty string: the restore has to bring back a pasteboard that holds no
    // string, not write an empty one.
    sim().setPasteboardString(std::nullopt);
    sim().keyboardEventsUnavailable = true;

    EXPECT_FALSE(runCut());
    EXPECT_EQ(reason, "send-native-cut");
    EXPECT_EQ(sim().pasteboardString(), std::nullopt);
}

TEST_F(CutTest, givesUpOnASelectionAfterThreeTenthsOfASecond) {
    // The wrong type makes the selection unreadable for the whole run, so the cut keeps asking
    // until its time is up.
    scene.field->faults["AXSelectedTextRange"] = Fault::wrongType;
    const double start = sim().dispatch().uptime();

    EXPECT_FALSE(runCut());
    const double waited = sim().dispatch().uptime() - start;
    EXPECT_GE(waited, 0.3);
    // Less than 0.02 s may pass beyond the 0.3 s, so a coarse polling interval would fail here.
    EXPECT_LT(waited, 0.32);
}

TEST_F(CutTest, stopsWaitingForTheSelectionAsSoonAsTheUserMovesOn) {
    scene.field->faults["AXSelectedTextRange"] = Fault::wrongType;
    scene.validCalls = 3;  // the first consultation after a sleep refuses
    const double start = sim().dispatch().uptime();

    EXPECT_FALSE(runCut());
    // With the same validCalls, the row invalidWhileAwaitingFocus ends one step later. Here the
    // selection never shows, so call 3 falls inside the wait for it and the reason names that
    // wait.
    EXPECT_EQ(reason, "verify-editor-selection");
    EXPECT_EQ(scene.consultations, 4);
    EXPECT_LT(sim().dispatch().uptime() - start, 0.01);
}

// --- Web fields: the target carries the marker range of the hovered sentence, not a range. ---

constexpr std::string_view kPage = R"(<html><head><title>Compose</title></head><body>
<p>Read only text. Not here.</p>
<textarea id="note" cols="60" rows="4">First sentence here. Cut this one. Last one stays.</textarea>
<div id="editor" contenteditable="true"><p id="intro">Intro line.</p><p id="body">Smile &#x1F600; please. End.</p></div>
</body></html>)";

class CutWebTest : public SimTest {
protected:
    // No field is focused here, unlike in the native fixture, so the cut has to see to the focus
    // itself.
    CutWebTest() : app(sim().addApplication("com.example.browser", "Browser")) {
        sim().setPasteboardString(kPrevious);
        area = sim::loadWebPageFromString(app, kPage, Rect(0, 0, 1000, 800));
        sim().activate(app.pid);
    }

    // The target the web lookup makes: the editable element and the marker range of `selected`
    // (the sentence as the page's sentence walk gives it) holding `text`.
    TextTarget target(std::string_view fieldId, std::u16string_view selected, std::u16string text) {
        auto field = area->findById(fieldId);
        auto run = area->findStaticTextContaining(selected);
        // Counts from the start of the run and not of the field, so the selected text has to lie
        // within a single run.
        const auto offset = std::int64_t(run->text().find(selected));
        // The plain range stays empty, which leaves the cut to find the field's offset through the
        // markers. Text and marker range may differ, and the tests use that for the trailing blank
        // and for a wrong sentence.
        return TextTarget{
            std::move(text), {Rect(10, 10, 100, 18)},
            app.pid,         field->handle(),
            std::nullopt,    true,
            area->handle(),  area->markerRange(*run, Range{offset, std::int64_t(selected.size())})};
    }

    bool runCut(const TextTarget& t) {
        AccessibilityReader reader;
        // Doesn't refuse at any step; stopping at a given consultation is covered by the native
        // fixture.
        const bool done = reader.cut(t, [] { return true; });
        reason = reader.cutFailureReason;
        return done;
    }

    sim::SimApp& app;
    std::shared_ptr<sim::SimWebArea> area;
    std::string reason;
};

// The sentence walk hands over the sentence with its trailing blank; the blank stays in the field.
TEST_F(CutWebTest, cutsTheSentenceOfAMarkerSelectionFromATextArea) {
    auto note = area->findById("note");

    // The markers span 14 units and the text 13. The selection written has the length of the text,
    // so the blank isn't taken.
    ASSERT_TRUE(runCut(target("note", u"Cut this one. ", kSentence))) << reason;
    EXPECT_EQ(note->writes.at("AXSelectedTextRange"), AXValue(kRange));
    EXPECT_EQ(note->value(), kAfterCut);
    EXPECT_EQ(sim().pasteboardString(), kCut);
    EXPECT_EQ(sim().postedEvents().size(), 2u);
}

// The offset counts the first paragraph and the line feed between the blocks, and the emoji as
// two UTF-16 units.
TEST_F(CutWebTest, cutsASentenceWithAnEmojiFromTheSecondBlockOfAnEditableRegion) {
    auto editor = area->findById("editor");
    // Settles the ground for the offsets: the intro has 11 units, the line feed makes 12, and the
    // 16 units of the sentence follow, which gives the range {12, 16} below.
    ASSERT_EQ(editor->value(), u"Intro line.\nSmile \U0001F600 please. End.");

    ASSERT_TRUE(runCut(target("editor", u"Smile \U0001F600 please. ", u"Smile \U0001F600 please.")))
        << reason;
    EXPECT_EQ(editor->writes.at("AXSelectedTextRange"), AXValue(Range{12, 16}));
    EXPECT_EQ(editor->value(), u"Intro line.\n End.");
    EXPECT_EQ(sim().pasteboardString(), "Smile \xF0\x9F\x98\x80 please.");
}

// An editor that answers no string value is read, and checked again before the key goes out,
// through the marker text of its range.
TEST_F(CutWebTest, cutsFromAnEditorWhoseValueIsNoString) {
    auto editor = area->findById("editor");
    // Affects the attribute as the reader sees it; value() still gives the real text, which is how
    // the result can be checked below.
    editor->faults["AXValue"] = sim::Fault::noValue;

    ASSERT_TRUE(runCut(target("editor", u"Smile \U0001F600 please. ", u"Smile \U0001F600 please.")))
        << reason;
    EXPECT_EQ(editor->value(), u"Intro line.\n End.");
    EXPECT_EQ(sim().pasteboardString(), "Smile \xF0\x9F\x98\x80 please.");
    EXPECT_EQ(sim().postedEvents().size(), 2u);
}

TEST_F(CutWebTest, stopsWhenTheMarkerSelectionCannotBePlacedInTheField) {
    struct Case {
        const char* name;
        std::function<void(sim::SimWebArea&)> arrange;
        std::u16string selected;
        std::string reason;
    };
    const Case cases[] = {
        {"field without a marker range",
         [](sim::SimWebArea& a) {
             a.webFaults.withoutMarkerRange.insert(a.findById("note").get());
         },
         u"Cut this one. ", "resolve-editor-marker-range"},
        {"marker selection on another sentence", nullptr, u"First sentence here. ",
         "resolve-editor-text-offset"},
        {"marker text unreadable",
         [](sim::SimWebArea& a) { a.faults["AXStringForTextMarkerRange"] = Fault::fail; },
         u"Cut this one. ", "resolve-editor-text-offset"},
    };
    auto note = area->findById("note");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one page, so the faults of the case before are cleared first. The field
        // needs no reset, since none of the cases may write to it.
        area->webFaults = {};
        area->faults.clear();
        if (c.arrange) c.arrange(*area);
        // The text asked for is the same in the three cases. In the second the markers hold
        // another sentence, so text and markers disagree and no offset can be settled.
        EXPECT_FALSE(runCut(target("note", c.selected, kSentence)));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(note->writes.count("AXSelectedTextRange"), 0u);
        EXPECT_TRUE(sim().postedEvents().empty());
        EXPECT_EQ(sim().pasteboardString(), kPrevious);
        EXPECT_EQ(note->value(), kText);
    }
}

// In an editable region the focus sits on the region while the target is a block inside it: the
// caret's markers must both lie in the target.
TEST_F(CutWebTest, focusOnAnEnclosingEditorCountsOnlyWithTheCaretInsideTheTarget) {
    auto editor = area->findById("editor");
    auto body = area->findById("body");
    auto intro = area->findById("intro");
    auto smile = area->findStaticTextContaining(u"Smile");
    auto introText = area->findStaticTextContaining(u"Intro");
    const AXValue caretInBody(area->markerRange(*smile, Range{2, 0}));
    // Starts in the intro and ends in the body, so only one of its two ends lies in the target.
    const AXValue acrossBlocks(
        platform::AXTextMarkerRange{area->marker(*introText, 2), area->marker(*smile, 2)});

    struct Case {
        const char* name;
        std::shared_ptr<sim::SimWebElement> focus;
        std::optional<AXValue> caret;
        bool focused;
    };
    const Case cases[] = {
        {"caret inside the target", editor, caretInBody, true},
        {"caret reaching into another block", editor, acrossBlocks, false},
        {"no caret", editor, std::nullopt, false},
        {"focus on the web area", area, caretInBody, false},
        {"focus on a sibling block", intro, caretInBody, false},
    };
    AccessibilityReader reader;
    TextTarget t = target("editor", u"Smile ", u"Smile");
    // Narrows the target to one block, so the region that holds the focus is now an ancestor of
    // the target and not the target itself.
    t.element = body->handle();
    const auto application = platform::accessibility().application(app.pid);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.element->values.insert_or_assign("AXFocusedUIElement", AXValue(c.focus->handle()));
        // The fault from the case without a caret has to go, or it would carry on into the later
        // cases. That case in turn needs the fault, because the caret of the case before it is
        // still stored.
        area->faults.erase("AXSelectedTextMarkerRange");
        if (c.caret)
            ASSERT_TRUE(platform::accessibility().setAttribute(
                area->handle(), "AXSelectedTextMarkerRange", *c.caret));
        else
            area->faults["AXSelectedTextMarkerRange"] = Fault::fail;
        EXPECT_EQ(reader.focused(application, t), c.focused);
    }
}

TEST_F(CutWebTest, isWithinStopsAtTheWebArea) {
    AccessibilityReader reader;
    auto smile = area->findStaticTextContaining(u"Smile");
    auto editor = area->findById("editor");
    EXPECT_TRUE(reader.isWithin(smile->handle(), editor->handle(), area->handle()));
    // An element counts as within itself. The next line shows that the relation runs one way: the
    // climb starts at the first argument, so a parent isn't within its child.
    EXPECT_TRUE(reader.isWithin(editor->handle(), editor->handle(), area->handle()));
    EXPECT_FALSE(reader.isWithin(editor->handle(), smile->handle(), area->handle()));
    // The window lies above the web area: never reached with the web area as the bound.
    EXPECT_FALSE(reader.isWithin(smile->handle(), area->window()->handle(), area->handle()));
    // Without a bound the climb goes on past the web area and finds the window.
    EXPECT_TRUE(reader.isWithin(smile->handle(), area->window()->handle(), std::nullopt));
}

}  // namespace
}  // namespace lv::test
