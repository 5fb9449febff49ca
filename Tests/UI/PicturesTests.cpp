#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/Sim/Screen/Compositor.hpp"
#include "Support/AreaCaptureTest.hpp"
#include "Support/Pictures.hpp"

// What a person sees, compared with reviewed pictures (Tests/Pictures/). Each row plays real
// gestures in the program, through its event tap, and crops the screen to what the row shows.

namespace lv::test {
namespace {

// The applications' text, and the labels of pills and the preview.
const std::vector<std::string> kOverlayFaces = {"Liberation Sans/Regular", "Inter/Medium"};

std::filesystem::path scenarioDesktop(const char* name) {
    return std::filesystem::path(LV_SOURCE_DIR) / "Tests" / "Scenarios" / name;
}

// Copying a sentence first, so that the paste rows have something to paste.
constexpr const char* kCopySecondSentence = R"(hold command
point "second sentence"
wait 0.3
click
release
wait 1.5
)";

// Two sentences collected with Command held, the rows then differ in what follows.
constexpr const char* kCollectTwo =
    "hold command\npoint \"quick brown\"\nwait 0.3\nclick\npoint \"second sentence\"\nwait "
    "0.3\nclick\n";

struct OverlayRow {
    const char* name;
    const char* desktop;  // in Tests/Scenarios
    std::string script;   // a snapshot is taken after its last line
    Rect crop;            // global points
};

const OverlayRow kOverlayRows[] = {
    // The copy highlight with its pill beside it, over a native field.
    {"copy-highlight-pill", "desktop.json",
     "hold command\npoint \"quick brown\"\nwait 0.3\nclick\nwait 0.3", Rect(0, 25, 360, 90)},
    {"cut-highlight", "desktop.json", "hold command+option\npoint \"second sentence\"\nwait 0.3",
     Rect(160, 60, 215, 55)},
    // After the cut the next sentence is highlighted red under the "Cut" pill.
    {"cut-pill", "desktop.json",
     "hold command+option\npoint \"second sentence\"\nwait 0.3\nclick\nwait 0.3",
     Rect(60, 25, 300, 90)},
    {"collect-pill", "desktop.json", std::string(kCollectTwo) + "wait 0.3", Rect(60, 25, 300, 90)},
    {"already-copied-pill", "desktop.json",
     std::string(kCollectTwo) + "point \"quick brown\"\nwait 0.3\nclick\nwait 0.3",
     Rect(0, 25, 360, 90)},
    {"cancelled-pill", "desktop.json", std::string(kCollectTwo) + "key escape\nwait 0.02",
     Rect(0, 25, 360, 90)},
    {"paste-preview", "desktop.json",
     std::string(kCopySecondSentence) + "point \"new paragraph\"\nhold option\nwait 0.3",
     Rect(0, 20, 262, 60)},
    {"pasted-pill", "desktop.json",
     std::string(kCopySecondSentence) +
         "point \"new paragraph\"\nhold option\nwait 0.3\nclick\nwait 0.1",
     Rect(0, 25, 130, 60)},
    // On the second screen, kept inside it: the preview at the caret of the field there.
    {"second-screen-paste-preview", "paste-preview.json",
     std::string(kCopySecondSentence) + "point \"new paragraph\"\nhold option\nwait 0.3",
     Rect(1570, 115, 270, 60)},
    // A table's cells side by side in their columns, the header's centred, and the sentence
    // under the pointer lit inside its cell.
    {"table-cell-sentence", "pages.json", "hold command\npoint \"Cell sentence two\"\nwait 0.3",
     Rect(0, 90, 430, 145)},
    // A table with a border: the table's outset and each cell's inset, 2 pt apart; a cell
    // spanning two rows stands beside both, its text in the middle of them.
    {"table-border-rowspan", "tables.json", "hold command\npoint \"Closed on\"\nwait 0.3",
     Rect(0, 85, 400, 130)},
    // Right-to-left paragraphs start at the right; the second Hebrew sentence is lit where it is
    // drawn, in the middle of its line.
    {"rtl-second-sentence", "pages.json", "hold command\npoint \"השני\"\nwait 0.3",
     Rect(960, 90, 480, 110)},
    // A sentence that wraps onto a second line is lit line by line, the sentences before and
    // after it left out; a right-to-left one too, each line from its own right edge.
    {"wrapped-sentence", "wrapped.json", "hold command\npoint \"long enough\"\nwait 0.3",
     Rect(0, 85, 330, 85)},
    {"rtl-wrapped-sentence", "wrapped.json", "hold command\npoint \"ארוך\"\nwait 0.3",
     Rect(0, 158, 330, 72)},
    // The dark appearance: a text view drawn on a dark ground with light text, the glass over
    // it, beside a window its application keeps light; a browser's default page dark with its
    // fields, beside a page that names its own colours and stays light.
    {"dark-textedit", "dark-textedit.json",
     "hold command\npoint \"second sentence\"\nwait 0.3", Rect(0, 60, 900, 60)},
    {"dark-web-page", "dark-web.json", "hold command\npoint \"narrow field\"\nwait 0.3",
     Rect(0, 80, 900, 110)},
    // The capture: every screen dimmed before the drag, and the result pill once it is read.
    {"capture-dimmed", "capture.json", "move 60 60\nkey command+shift+2\nwait 0.2",
     Rect(80, 90, 330, 100)},
    {"capture-result-pill", "capture.json",
     "move 60 60\nkey command+shift+2\nmove 110 125\ndrag 700 215\nwait 0.1", Rect(0, 70, 130, 60)},
};

void PrintTo(const OverlayRow& row, std::ostream* out) {
    *out << row.name;
}

class OverlayPicturesTest : public ::testing::TestWithParam<OverlayRow> {};

TEST_P(OverlayPicturesTest, MatchesItsReviewedPicture) {
    const OverlayRow& row = GetParam();
    ASSERT_TRUE(facesInstalled(kOverlayFaces));
    std::string failure;
    const auto picture =
        sessionSnapshot(row.name, scenarioDesktop(row.desktop), row.script, failure, row.crop);
    ASSERT_TRUE(picture) << failure;
    EXPECT_TRUE(matchesReviewedPicture(*picture, row.name));
}

INSTANTIATE_TEST_SUITE_P(Rows, OverlayPicturesTest, ::testing::ValuesIn(kOverlayRows),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The capture mid-drag: the dim with its hole and the hole's outline, then the loading spinner
// while the text is read. A session's drag ends in one line, so these rows press and drag
// through the tap here.
TEST_F(AreaCaptureTest, PicturesOfTheDragAndTheSpinnerMatchTheirReviewedPictures) {
    ASSERT_TRUE(facesInstalled(kOverlayFaces));
    sim().eventStream().setPointer({50, 50});
    ASSERT_TRUE(key(kKey2, command | shift));
    sim().dispatch().advance(0.2);  // the dim has faded in
    mouse(EventType::leftMouseDown, {110, 125});
    mouse(EventType::leftMouseDragged, {300, 170});
    mouse(EventType::leftMouseDragged, {400, 215});
    EXPECT_TRUE(matchesReviewedPicture(sim::Compositor(sim()).drawArea(Rect(90, 105, 330, 130), 2),
                                       "capture-mid-drag"));
    mouse(EventType::leftMouseUp, {400, 215});
    ASSERT_EQ(pill(), "");
    EXPECT_TRUE(matchesReviewedPicture(sim::Compositor(sim()).drawArea(Rect(50, 70, 90, 90), 2),
                                       "loading-pill"));
    run();
}

}  // namespace
}  // namespace lv::test
