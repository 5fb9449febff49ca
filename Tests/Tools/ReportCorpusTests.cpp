// The recognition report measures on what its corpus reads of the catalogues: a message lost,
// a placeholder left in or a mnemonic kept would be measured as a misreading.

#include "Tools/ReportCorpus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lv::test {
namespace {

using report::Random;

TEST(ReportCorpus, CataloguesAreReadMessageByMessage) {
    const std::string po = R"(msgid ""
msgstr ""
"Project-Id-Version: demo\n"
"Content-Type: text/plain; charset=UTF-8\n"

msgid "Open"
msgstr "열기"

msgctxt "menu"
msgid "Quit"
msgstr "종료"

msgid ""
"two "
"parts"
msgstr "두 "
"부분"

msgid "%d file"
msgid_plural "%d files"
msgstr[0] "파일 %d개"

msgid "untranslated"
msgstr ""

msgid "say \"hi\"\n"
msgstr "\"안녕\" 하기\n"
)";
    const auto messages = report::parsePo(po);
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].english, "Open");
    EXPECT_EQ(messages[0].korean, "열기");
    EXPECT_EQ(messages[1].english, "Quit");
    EXPECT_EQ(messages[1].korean, "종료");
    EXPECT_EQ(messages[2].english, "two parts");
    EXPECT_EQ(messages[2].korean, "두 부분");
    EXPECT_EQ(messages[3].english, "%d file");
    EXPECT_EQ(messages[3].korean, "파일 %d개");
    EXPECT_EQ(messages[4].english, "say \"hi\"\n");
    EXPECT_EQ(messages[4].korean, "\"안녕\" 하기\n");
}

// What a line of a message becomes: placeholders filled, mnemonics out, columns and lines that
// are no capture left out. A value is drawn for each placeholder, so only its absence is
// checked where the value is free.
TEST(ReportCorpus, AMessageBecomesTheLinesAPersonSees) {
    const struct {
        const char* text;
        bool korean;
        std::vector<std::string> lines;  // "*" where a placeholder's value stands
    } cases[] = {
        {"_Open the file", false, {"Open the file"}},
        {"파일 열기(_O)", true, {"파일 열기"}},
        {"100%% done", false, {"100% done"}},
        {"cannot stat %s: %s", false, {"*"}},
        {"%2$s 파일을 %1$s(으)로", true, {"*"}},
        {"copied %<PRIu64> bytes", false, {"*"}},
        {"first line\nsecond  line\n", false, {"first line", "second line"}},
        {"  -a, --all      do not ignore entries", false, {}},
        {"ok", false, {}},
        {"tab\tinside", false, {}},
        {"Κείμενο ελληνικό", false, {}},
        {"한글 없는 줄", false, {}},  // a Korean line from an English original is no English
        {"English only", true, {}},
        {"bad %y conversion", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Random r{7};
        const auto lines = report::linesOf(c.text, r, c.korean);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (c.lines[i] == "*")
                EXPECT_EQ(lines[i].find('%'), std::string::npos) << lines[i];
            else
                EXPECT_EQ(lines[i], c.lines[i]);
        }
    }
}

// The sources a sample's lines come from: one for a line, one for each line of a block.
std::vector<std::string> sourcesOf(const report::Sample& s) {
    std::vector<std::string> names;
    for (std::size_t at = 0, end; at <= s.source.size(); at = end + 1) {
        end = std::min(s.source.find('+', at), s.source.size());
        names.push_back(s.source.substr(at, end - at));
    }
    return names;
}

bool sourceInHalf(const std::string& name, bool heldOut) {
    for (std::size_t i = 0; i < report::kSourceCount; ++i)
        if (name == report::kSources[i].name && report::kSources[i].heldOut == heldOut) return true;
    return false;
}

// One seed draws one corpus, whatever the build: each line of a half from that half's sources
// and faces.
TEST(ReportCorpus, ASeedDrawsOneCorpusHeldOutBySourceAndFace) {
    const auto a = report::drawCorpus(28, 60), b = report::drawCorpus(28, 60);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    ASSERT_FALSE(a.samples.empty());
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        EXPECT_EQ(a.samples[i].text, b.samples[i].text);
        EXPECT_EQ(a.samples[i].family, b.samples[i].family);
        EXPECT_EQ(a.samples[i].size, b.samples[i].size);
    }
    for (const auto& s : a.samples) {
        bool faceInHalf = false;
        for (std::size_t i = 0; i < report::kFaceCount; ++i)
            faceInHalf = faceInHalf || (s.family == report::kFaces[i].family &&
                                        s.bold == report::kFaces[i].bold &&
                                        report::kFaces[i].heldOut == s.heldOut);
        for (const std::string& source : sourcesOf(s))
            EXPECT_TRUE(sourceInHalf(source, s.heldOut)) << s.text << " from " << s.source;
        EXPECT_TRUE(faceInHalf) << s.family;
    }
}

// Blocks come after the lines from a stream of their own: the lines a seed draws stay the same
// with or without them, and a block holds two to four lines of its own half's sources.
TEST(ReportCorpus, BlocksLeaveTheLinesAsTheyWereAndStayInTheirHalf) {
    const auto without = report::drawCorpus(28, 90, "/usr/share/locale/ko/LC_MESSAGES", 0);
    const auto with = report::drawCorpus(28, 90);
    std::vector<const report::Sample*> blocks;
    std::size_t lines = 0;
    for (const auto& s : with.samples) {
        if (s.group == report::Group::blocks) {
            blocks.push_back(&s);
            continue;
        }
        ASSERT_LT(lines, without.samples.size());
        EXPECT_EQ(s.text, without.samples[lines].text);
        EXPECT_EQ(s.family, without.samples[lines].family);
        ++lines;
    }
    EXPECT_EQ(lines, without.samples.size());
    ASSERT_EQ(blocks.size(), 10u);
    const auto again = report::drawCorpus(28, 90);
    for (const report::Sample* block : blocks) {
        SCOPED_TRACE(block->text);
        EXPECT_GE(block->index, 90u);
        EXPECT_EQ(block->heldOut, (block->index - 90) % 2 == 1);
        EXPECT_EQ(again.samples.at(lines + block->index - 90).text, block->text);
        const auto sources = sourcesOf(*block);
        EXPECT_GE(sources.size(), 2u);
        EXPECT_LE(sources.size(), 4u);
        for (const std::string& source : sources)
            EXPECT_TRUE(sourceInHalf(source, block->heldOut)) << source;
        // Separate lines stand one under another, one a source; a paragraph is wrapped as
        // a view draws it, into about as many lines as it was made of.
        const auto breaks = std::size_t(std::count(block->text.begin(), block->text.end(), '\n'));
        EXPECT_EQ(breaks, block->wrapInto ? 0 : sources.size() - 1);
        if (block->wrapInto) {
            EXPECT_EQ(block->wrapInto, sources.size());
        }
    }
}

// The check half draws the tuning half's lines in faces of neither half, and leaves the held-out
// half as it was.
TEST(ReportCorpus, TheCheckHalfDrawsTuningSourcesInFacesOfNeitherHalf) {
    const auto plain = report::drawCorpus(28, 60),
               check = report::drawCorpus(28, 60, "/usr/share/locale/ko/LC_MESSAGES",
                                          report::kBlocksByLines, true);
    ASSERT_EQ(plain.samples.size(), check.samples.size());
    for (std::size_t i = 0; i < check.samples.size(); ++i) {
        const report::Sample& s = check.samples[i];
        if (s.heldOut) {
            EXPECT_EQ(s.family, plain.samples[i].family);
            continue;
        }
        for (const std::string& source : sourcesOf(s))
            EXPECT_TRUE(sourceInHalf(source, false)) << source;
        bool checkFace = false;
        for (std::size_t f = 0; f < report::kCheckFaceCount; ++f)
            checkFace = checkFace || s.family == report::kCheckFaces[f].family;
        EXPECT_TRUE(checkFace) << s.family;
        for (std::size_t f = 0; f < report::kFaceCount; ++f)
            EXPECT_NE(s.family, report::kFaces[f].family);
    }
}

}  // namespace
}  // namespace lv::test
