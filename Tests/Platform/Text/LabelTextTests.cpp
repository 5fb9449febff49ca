#include <gtest/gtest.h>

#include "Platform/Sim/Text/LabelText.hpp"
#include "Platform/Sim/Text/TextLayout.hpp"
#include "Support/SimTest.hpp"

namespace lv::sim {
namespace {

class LabelTextTest : public test::SimTest {};

bool isAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Digits and spaces are also in the colour emoji font (keycap bases): they must still come from
// the text face, or "2 Copied" widens its pill and "Version 1.0.0" spreads out.
TEST_F(LabelTextTest, AsciiComesFromTheTextFace) {
    const platform::Font font{13.2, platform::FontWeight::medium};
    for (const char* text : {"2 Copied", "Version 1.0.0", "50%", "100%", "⌘ + ⇧ + 2", "버전 1.0.0",
                             "Lumivane 설정 2"}) {
        for (const char* language : {"", "en", "ko", "ja", "zh-Hans"})
            for (const auto& [run, family] : labelTextFaces(text, font, language)) {
                if (isAscii(run)) {
                    EXPECT_EQ(family, "Liberation Sans") << text << " [" << run << "]";
                }
            }
    }
    // Emoji still come from the emoji font, as a fallback.
    const auto faces = labelTextFaces("ok 😀", font);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[1].second, "Noto Color Emoji");
}

TEST_F(LabelTextTest, TwoCopiedMeasuresAsTheTextFaceDoes) {
    const platform::Font font{13, platform::FontWeight::regular};
    LayoutOptions options;
    options.style = TextStyle{"Liberation Sans", 13};
    const TextLayout reference(u"2 Copied", 1000, options);
    EXPECT_NEAR(measureLabelText("2 Copied", font).width, reference.boundsOf({0, 8}).width(), 0.25);
}

TEST_F(LabelTextTest, HanTakesTheFaceOfItsLanguage) {
    const platform::Font font{13, platform::FontWeight::regular};
    struct Case {
        const char* language;
        const char* family;
    };
    for (const Case& c : {Case{"ja", "Noto Sans CJK JP"}, Case{"zh-Hans", "Noto Sans CJK SC"},
                          Case{"ko", "Noto Sans CJK KR"}}) {
        const auto faces = labelTextFaces("設定", font, c.language);
        ASSERT_EQ(faces.size(), 1u) << c.language;
        EXPECT_EQ(faces[0].second, c.family) << c.language;
    }
    // Text that names no language takes the system's: this desktop prefers English, so Han
    // falls back to the Korean forms; a Japanese system takes the Japanese ones.
    EXPECT_EQ(labelTextFaces("設定", font)[0].second, "Noto Sans CJK KR");
    sim().preferredLanguages = {"ja-JP"};
    sim().install();
    EXPECT_EQ(labelTextFaces("設定", font)[0].second, "Noto Sans CJK JP");
    EXPECT_EQ(labelTextFaces("設定", font, "en")[0].second, "Noto Sans CJK JP");
}

}  // namespace
}  // namespace lv::sim
