// The recognition report measures on what its corpus reads of the catalogues: a message lost,
// a placeholder left in or a mnemonic kept would be measured as a misreading.

#include "Tools/ReportCorpus.hpp"

#include <gtest/gtest.h>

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
        bool sourceInHalf = false, faceInHalf = false;
        for (std::size_t i = 0; i < report::kSourceCount; ++i)
            sourceInHalf = sourceInHalf || (s.source == report::kSources[i].name &&
                                            report::kSources[i].heldOut == s.heldOut);
        for (std::size_t i = 0; i < report::kFaceCount; ++i)
            faceInHalf = faceInHalf || (s.family == report::kFaces[i].family &&
                                        s.bold == report::kFaces[i].bold &&
                                        report::kFaces[i].heldOut == s.heldOut);
        EXPECT_TRUE(sourceInHalf) << s.text << " from " << s.source;
        EXPECT_TRUE(faceInHalf) << s.family;
    }
}

}  // namespace
}  // namespace lv::test
