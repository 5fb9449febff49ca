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
                    EXPECT_EQ(family, "Inter") << text << " [" << run << "]";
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
    options.style = TextStyle{"Inter", 13};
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

// How the window's labels are set: a title laid out at its own width stays on one line, Korean
// breaks only between words, no lone unit ends a paragraph, keycaps share one height.
TEST_F(LabelTextTest, LabelLayouts) {
    using platform::FontWeight;
    const platform::Font title{13, FontWeight::medium}, button{12, FontWeight::medium};
    struct OneLine {
        const char* text;
        platform::Font font;
        const char* language;
    };
    for (const OneLine& c : {OneLine{"Accessibility permission granted.", title, "en"},
                             OneLine{"Screen Recording permission required.", title, "en"},
                             OneLine{"Bedienungshilfen-Berechtigung erteilt.", title, "de"},
                             OneLine{"화면 기록 권한이 허용되었습니다.", title, "ko"},
                             OneLine{"アクセシビリティ権限が許可されています。", title, "ja"},
                             OneLine{"Systemeinstellungen öffnen", button, "de"}}) {
        const double width = measureLabelText(c.text, c.font, c.language).width;
        EXPECT_EQ(paragraphLines(c.text, c.font, width, c.language).size(), 1u) << c.text;
    }

    // Korean lines end at a space (or the text's end), whatever the width.
    const platform::Font detail{11.5, FontWeight::regular};
    for (const char* text : {"텍스트를 선택하거나 복사할 때 트랙패드로 햅틱 피드백을 전달합니다.",
                             "⌘를 누른 채 휠을 굴려 문장 단위로 선택 범위를 확장합니다.",
                             "Capture to Text에서 화면 속 텍스트를 인식하려면 화면 기록 권한이 "
                             "필요합니다."})
        for (double width = 90; width <= 300; width += 7) {
            const auto lines = paragraphLines(text, detail, width, "ko");
            for (std::size_t i = 0; i + 1 < lines.size(); ++i)
                EXPECT_EQ(lines[i].back(), ' ') << text << " at " << width << ": " << lines[i];
        }

    // A paragraph of several lines does not end on one word or one unbreakable unit, where
    // narrower lines above can take it without a line more (in columns of a few words they
    // cannot always).
    struct Paragraph {
        const char* text;
        const char* language;
    };
    for (const Paragraph& p :
         {Paragraph{"Hold ⌘ and click multiple sentences to collect and copy all at once.", "en"},
          Paragraph{"カーソルを置いた位置の文を自動で認識します。", "ja"}})
        for (double width = 100; width <= 330; width += 3) {
            const auto lines = paragraphLines(p.text, detail, width, p.language);
            if (lines.size() < 2) continue;
            const std::string& last = lines.back();
            if (std::string(p.language) == "en")
                EXPECT_NE(last.find(' '), std::string::npos) << width << ": " << last;
            else
                EXPECT_GT(last.size(), std::string("す。").size()) << width << ": " << last;
        }

    // Keycaps: the height of the keycap's own face, whichever symbols it shows.
    const platform::Font keycap{11.5, FontWeight::medium};
    const double height = measureLabelText("⌘", keycap).height;
    for (const char* text : {"⇧", "⌥", "⌘ + ⌥", "⌘ + ⇧ + 2", "A"})
        EXPECT_DOUBLE_EQ(measureLabelText(text, keycap).height, height) << text;
}

// Each weight is drawn in a face of its own: medium lays down more ink than regular and less
// than bold, semibold lies between medium and bold, in Latin and in the CJK faces. Debian has no
// CJK semibold face, so there semibold is drawn in the bold one, ink for ink; in Latin a semibold
// that fell back to bold would show as bold, and fails.
TEST_F(LabelTextTest, WeightsDrawWithTheirOwnInk) {
    using platform::FontWeight;
    const auto ink = [](const char* text, FontWeight weight, const char* language) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 60);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, 2, 2);
        drawLabelText(cr, text, {13, weight}, platform::Color::black(),
                      platform::TextAlignment::left, false, Rect(0, 0, 200, 30), language);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        double sum = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 400; ++x)
                sum += data[y * stride + x * 4 + 3];
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return sum;
    };
    struct Case {
        const char* text;
        const char* language;
        bool semiboldFace;  // the faces have a semibold of their own
    };
    for (const Case& c : {Case{"Shortcuts", "en", true}, Case{"단축키 설정", "ko", false},
                          Case{"一般設定", "ja", false}}) {
        const double regular = ink(c.text, FontWeight::regular, c.language);
        const double medium = ink(c.text, FontWeight::medium, c.language);
        const double semibold = ink(c.text, FontWeight::semibold, c.language);
        const double bold = ink(c.text, FontWeight::bold, c.language);
        EXPECT_GT(medium, regular * 1.03) << c.text;
        EXPECT_LT(medium, bold * 0.97) << c.text;
        EXPECT_GT(semibold, medium * 1.02) << c.text;
        if (c.semiboldFace)
            EXPECT_LT(semibold, bold * 0.97) << c.text;
        else
            EXPECT_EQ(semibold, bold) << c.text;
    }
}

}  // namespace
}  // namespace lv::sim
