/*
 * Feeds whole scripts, as text, to parseSessionScript and checks the variant it returns: either a
 * vector of ScriptCommand or one ScriptError. The first test reads a valid script and looks at the
 * fields each kind of command fills, by position in the vector. The second puts one bad line at a
 * time into an otherwise short script and compares the reported line number and the exact message.
 * Nothing here runs a command; only parsing is exercised.
 */
#include <gtest/gtest.h>

#include "Platform/Sim/Session/SessionScript.hpp"

namespace lv::test {
namespace {

using sim::parseSessionScript;
using sim::ScriptCommand;
using sim::ScriptError;

// The checks index commands by order in the script, so a line inserted in the middle shifts every
// later index as well as the expected total.
TEST(SessionScript, ReadsEveryCommand) {
    // The raw string hands backslashes and quotes to the parser as written, so the escapes below
    // are decoded by the parser and not by the C++ compiler.
    const char* script = R"(# a comment
move 10 20.5
point "a \"quoted\" text" 2   # the second place
hold command+shift
release
key command+shift+2
click right 2
drag "word"
drag 30 40
wheel -3
wait 0.25
menu "Enable Lumivane"
tap "정보" 2
snapshot copy-1
expect pasteboard "x\\y one.\n\ntwo.\tend"
expect highlight 2 cut
expect pill none
expect pill "Copied"
expect text "notes" ""
expect window "Settings"
grant accessibility
revoke screen-recording
wait 86400
click 100
wheel -100
expect pasteboard none
dock
dock menu "Enable Lumivane"
)";
    auto parsed = parseSessionScript(script);
    // Stops the test on a parse error, since std::get would otherwise throw on the wrong
    // alternative.
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(parsed));
    const auto& c = std::get<std::vector<ScriptCommand>>(parsed);
    // The comment line yields no command, so 28 lines give 27 commands; stopping here keeps the
    // indices up to 26 in bounds.
    ASSERT_EQ(c.size(), 27u);
    EXPECT_EQ(c[0].line, 2);
    EXPECT_EQ(c[0].to, (Point{10, 20.5}));
    // Escaped quotes do not close the text, and the trailing # comment after the place is dropped.
    EXPECT_EQ(c[1].text, "a \"quoted\" text");
    EXPECT_EQ(c[1].count, 2);
    ASSERT_EQ(c[2].keys.size(), 2u);
    EXPECT_EQ(c[2].keys[1].name, "shift");
    EXPECT_TRUE(c[3].keys.empty());
    // Modifiers and the pressed key share one list: command, shift and 2 make three.
    EXPECT_EQ(c[4].keys.size(), 3u);
    EXPECT_TRUE(c[5].right);
    EXPECT_EQ(c[5].count, 2);
    // A drag goes to a text or to a point; given a text, it leaves the point unset.
    EXPECT_EQ(c[6].text, "word");
    EXPECT_FALSE(c[6].to);
    EXPECT_EQ(c[8].count, -3);
    EXPECT_EQ(c[9].seconds, 0.25);
    EXPECT_EQ(c[11].text, "정보");
    EXPECT_EQ(c[11].count, 2);
    EXPECT_EQ(c[12].text, "copy-1");
    // The script's \\, \n and \t arrive as one backslash, a newline and a tab.
    EXPECT_EQ(c[13].text, "x\\y one.\n\ntwo.\tend");
    EXPECT_EQ(c[14].mode, "cut");
    EXPECT_TRUE(c[15].none);
    // The expected content of this field is "", which is accepted; only an empty field id is an
    // error.
    EXPECT_EQ(c[17].field, "notes");
    // Grant and revoke both keep the permission's name in text, so the kind alone tells them
    // apart.
    EXPECT_EQ(c[19].kind, ScriptCommand::Kind::grant);
    EXPECT_EQ(c[19].text, "accessibility");
    EXPECT_EQ(c[20].kind, ScriptCommand::Kind::revoke);
    EXPECT_EQ(c[20].text, "screen-recording");
    // The limits are inclusive: 86400 seconds, 100 clicks and 100 notches either way pass here,
    // while 86400.5, 101 and -101 fail in the next test.
    EXPECT_EQ(c[21].seconds, 86400);
    EXPECT_EQ(c[22].count, 100);
    EXPECT_EQ(c[23].count, -100);
    EXPECT_EQ(c[24].kind, ScriptCommand::Kind::expectPasteboard);
    // A bare none sets this flag, whereas a command without it, such as the snapshot at 12, leaves
    // it false.
    EXPECT_TRUE(c[24].none);
    EXPECT_FALSE(c[12].none);
    // The word after dock decides the kind: alone it is dock, followed by menu and a title it is
    // dockMenu.
    EXPECT_EQ(c[25].kind, ScriptCommand::Kind::dock);
    EXPECT_EQ(c[26].kind, ScriptCommand::Kind::dockMenu);
    EXPECT_EQ(c[26].text, "Enable Lumivane");
}

TEST(SessionScript, TheFirstLineThatCannotBeReadIsNamed) {
    // Numbers fail in two ways with different messages. Click 2000000000 can be read but exceeds
    // the 100 allowed, while 99999999999 is reported as too large to read; likewise -1e300 is out
    // of bounds for a point and 1e400 is too large as a number.
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"mvoe 1 2", "unknown command \"mvoe\""},
        {"move 1", "move needs X and Y"},
        {"move 1 two", "move needs X and Y as numbers, not two"},
        {"move 1 2 3", "unexpected \"3\" at the end of the line"},
        {"point text", "point needs the text to point at in double quotes"},
        {"point \"open", "a text is not closed with \""},
        {"point \"\"", "the text to point at is empty"},
        {"point \"x\" 0", "point needs a place counted from 1, not 0"},
        {"hold", "hold needs modifier keys, e.g. command+shift"},
        {"hold a", "hold takes modifier keys; \"a\" is pressed with key"},
        {"key command+hyper", "unknown key \"hyper\""},
        {"key a+b", "key presses one key besides the modifiers"},
        {"click 0", "click needs a number of clicks from 1, not 0"},
        {"wheel 0", "wheel 0 turns nothing"},
        {"wheel 1.5", "wheel needs a whole number of notches, not 1.5"},
        {"wait -1", "wait cannot turn time back"},
        {"wait soon", "wait needs a number of seconds, not soon"},
        {"snapshot a/b", "a snapshot name uses letters, digits, '-', '_' and '.'"},
        {"snapshot a 1 2 3", "snapshot takes a name, or a name and X Y WIDTH HEIGHT"},
        {"snapshot a 1 2 3 0", "a snapshot's HEIGHT is above 0, not 0"},
        {"snapshot a 1 2 -3 4", "a snapshot's WIDTH is above 0, not -3"},
        {"snapshot a 1 2 3 x", "snapshot needs HEIGHT as a number of points, not x"},
        {"snapshot a 1 2 wide 4", "snapshot needs WIDTH as a number of points, not wide"},
        {"snapshot a x 2 3 4", "snapshot needs X and Y as numbers, not x"},
        {"snapshot a 1 2 3 1e300", "a snapshot's HEIGHT is at most 20000000 points"},
        {"expect highlight 2 blue", "expect highlight's mode is copy or cut, not blue"},
        {"expect colour \"x\"",
         "expect needs what to check: pasteboard, highlight, pill, text or window, not \"colour\""},
        {"expect text \"notes\"", "expect text needs the field's text in double quotes"},
        {"menu \"a\\x\"", "unknown escape \\x in a text"},
        // No line may hold a run for long.
        {"wait 86400.5", "wait takes at most one day (86400 seconds)"},
        {"wait 1000000000", "wait takes at most one day (86400 seconds)"},
        {"click 101", "click takes at most 100 clicks at once"},
        {"click 2000000000", "click takes at most 100 clicks at once"},
        {"click 99999999999", "click needs a number of clicks from 1; 99999999999 is too large"},
        {"point \"x\" 99999999999999999999",
         "point needs a place counted from 1; 99999999999999999999 is too large"},
        {"wheel -99999999999999999999",
         "wheel needs a whole number of notches; -99999999999999999999 is too large"},
        {"move 1e400 0", "move needs X and Y as numbers; 1e400 is too large"},
        {"move 0 -1e300", "a point lies within ±10000000"},
        {"drag 20000000 0", "a point lies within ±10000000"},
        {"expect pasteboard nothing", "expect pasteboard needs none or the text in double quotes"},
        {"wheel -101", "wheel turns at most 100 notches at once"},
        {"tap \"General\" 0", "tap needs a place counted from 1, not 0"},
        {"tap \"\"", "the control's label is empty"},
        {"grant camera", "grant needs accessibility or screen-recording"},
        {"revoke", "revoke needs accessibility or screen-recording"},
        {"dock 2", "unexpected \"2\" at the end of the line"},
        {"dock menu", "dock menu needs the item's title in double quotes"},
        {"dock menu \"a\" b", "unexpected \"b\" at the end of the line"},
        // An empty text names nothing.
        {"menu \"\"", "the item's title is empty"},
        {"dock menu \"\"", "the item's title is empty"},
        {"expect text \"\" \"x\"", "the field's id is empty"},
        {"expect window \"\"", "the window's title is empty"},
        {"hold shift+", "a key's name is missing in shift+"},
        {"key +", "a key's name is missing in +"},
        // A script is text.
        {"expect pasteboard \"\xff\xfe\"", "the line holds bytes that are not UTF-8 text"},
        {"point \"caf\xc3\"", "the line holds bytes that are not UTF-8 text"},
        {"move 1 2\x01", "the line holds a control character"},
    };
    for (const auto& c : cases) {
        auto parsed = parseSessionScript(std::string("move 0 0\n\n") + c.line + "\nmove x");
        // A case that parses ends the whole test here, before std::get could throw; the two checks
        // below let the remaining cases run.
        ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << c.line;
        EXPECT_EQ(std::get<ScriptError>(parsed).line, 3) << c.line;
        EXPECT_EQ(std::get<ScriptError>(parsed).why, c.why) << c.line;
    }
}

}  // namespace
}  // namespace lv::test
