#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "App/SettingsWindowManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Platform/Sim/Screen/HostingSteps.hpp"
#include "Platform/Sim/Text/LabelText.hpp"
#include "Support/Pictures.hpp"
#include "Support/SimTest.hpp"

namespace lv {
namespace {

class SettingsPicturesTest : public test::SimTest {
protected:
    SettingsWindowManager& manager() { return SettingsWindowManager::shared(); }
    sim::SimHosting& host() { return *sim::simHosting(manager().window()->contentView().get()); }
    sim::ScreenImage picture() { return sim::Compositor(sim()).drawWindow(*manager().window(), 2); }
};

// The faces the settings window draws in, in the weights its pages use.
const std::vector<std::string> kSettingsFaces = {
    "Inter/Regular",           "Inter/Medium",           "Inter/Semi Bold",
    "Inter/Bold",              "Noto Sans CJK KR/Regular", "Noto Sans CJK KR/Medium",
    "Noto Sans CJK KR/Bold",   "Noto Sans CJK JP/Regular", "Noto Sans CJK SC/Regular"};

// Every page in English and Korean, light and dark, the Shortcuts page also scrolled to its end,
// and one page each in Japanese, Chinese and German, compared with their reviewed pictures
// (Tests/Pictures/settings-*.png). The appearance and the language switch while the window is
// open, and the page follows at once.
TEST_F(SettingsPicturesTest, EveryPageMatchesItsReviewedPicture) {
    ASSERT_TRUE(test::facesInstalled(kSettingsFaces));
    const SettingsTab tabs[] = {SettingsTab::general,       SettingsTab::shortcuts,
                                SettingsTab::appearance,    SettingsTab::excluded,
                                SettingsTab::accessibility, SettingsTab::about};
    struct Row {
        bool dark;
        const char* language;
        SettingsTab tab;
    };
    std::vector<Row> rows;
    for (const bool dark : {false, true})
        for (const char* language : {"en", "ko"})
            for (SettingsTab tab : tabs)
                rows.push_back({dark, language, tab});
    // The Han forms follow the window's language: Japanese and Chinese draw the same characters
    // apart. German has the longest texts.
    rows.push_back({false, "ja", SettingsTab::general});
    rows.push_back({false, "zh-Hans", SettingsTab::shortcuts});
    rows.push_back({false, "de", SettingsTab::appearance});
    // A button as wide as its label beside the text that wraps.
    rows.push_back({false, "de", SettingsTab::accessibility});

    manager().show(SettingsTab::general);
    for (const Row& row : rows) {
        sim().windows().setDarkAppearance(row.dark);
        platform::defaults().set(DefaultsKey::appLanguage, std::string(row.language));
        manager().show(row.tab);
        const std::string name = "settings-" + std::string(rawValue(row.tab)) + "-" +
                                 row.language + "-" + (row.dark ? "dark" : "light");
        const auto image = picture();
        EXPECT_TRUE(test::matchesReviewedPicture(image, name));
        // The pane's background under the title: white, or the dark control colour.
        const auto pane = image.at({image.area.minX() + 600, image.area.maxY() - 4});
        EXPECT_NEAR(pane.red, row.dark ? 30 : 255, 2) << name;
        // The rows below the fold, once in each language (their colours are the page's above).
        if (row.tab == SettingsTab::shortcuts && !row.dark &&
            (row.language == std::string("en") || row.language == std::string("ko"))) {
            host().scrollWheel({460, 300}, -1e6);
            EXPECT_TRUE(host().visibleFrameOfText(
                row.language == std::string("en") ? "Capture Screen Text" : "화면 글자 캡처"));
            EXPECT_TRUE(test::matchesReviewedPicture(picture(), name + "-end"));
        }
    }
}

// Han and kana break between any two characters; other scripts between words.
bool breaksAnywhere(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

std::u32string codePoints(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n && i + std::size_t(k) < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
        out.push_back(c);
        i += std::size_t(n);
    }
    return out;
}

// Every page in the five languages, light and dark, with and without the permissions: a label
// breaks between words, and inside a word only when the word is wider than the label's line and
// the label is no button's.
TEST_F(SettingsPicturesTest, NoLabelBreaksInsideAWordThatFitsItsLine) {
    ASSERT_TRUE(test::facesInstalled(kSettingsFaces));
    const SettingsTab tabs[] = {SettingsTab::general,  SettingsTab::shortcuts,
                                SettingsTab::appearance, SettingsTab::excluded,
                                SettingsTab::accessibility, SettingsTab::about};
    manager().show(SettingsTab::general);
    int labels = 0;
    for (const bool granted : {true, false})
        for (const bool dark : {false, true})
            for (const char* language : {"ko", "en", "ja", "zh-Hans", "de"}) {
                sim().trusted = granted;
                sim().capture().screenRecordingGranted = granted;
                sim().windows().setDarkAppearance(dark);
                platform::defaults().set(DefaultsKey::appLanguage, std::string(language));
                for (SettingsTab tab : tabs) {
                    manager().show(tab);
                    // A button keeps at least the width of its longest word: its label never
                    // breaks inside one.
                    std::set<std::string> buttonLabels;
                    std::function<void(const sim::LaidOutView&)> collect =
                        [&](const sim::LaidOutView& v) {
                            if (v.node->kind == platform::ui::Node::Kind::text)
                                buttonLabels.insert(v.node->text);
                            for (const auto& c : v.children)
                                collect(c);
                        };
                    for (const auto& b : host().findAll(platform::ui::Node::Kind::button))
                        collect(b);
                    for (const auto& v : host().findAll(platform::ui::Node::Kind::text)) {
                        if (v.env.lineLimit == 1 || v.frame.width() <= 0) continue;
                        ++labels;
                        const auto font = sim::hostingSystemFont(v.env.font);
                        // Line breaks the text holds itself are no wraps.
                        std::vector<std::string> lines;
                        std::size_t from = 0;
                        while (from <= v.node->text.size()) {
                            const std::size_t to =
                                std::min(v.node->text.find('\n', from), v.node->text.size());
                            lines.push_back("");
                            for (const auto& line :
                                 sim::paragraphLines(v.node->text.substr(from, to - from), font,
                                                     v.frame.width(), v.env.language))
                                lines.push_back(line);
                            from = to + 1;
                        }
                        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                            const std::u32string before = codePoints(lines[i]);
                            const std::u32string after = codePoints(lines[i + 1]);
                            if (before.empty() || after.empty()) continue;
                            const char32_t a = before.back(), b = after.front();
                            if (a == U' ' || a == U'-' || a == U'/' || breaksAnywhere(a) ||
                                breaksAnywhere(b))
                                continue;
                            // The word around the break: wider than the line, or a fault.
                            const std::string head = lines[i].substr(lines[i].rfind(' ') + 1);
                            const std::string tail = lines[i + 1].substr(
                                0, std::min(lines[i + 1].find(' '), lines[i + 1].size()));
                            const double word =
                                sim::measureLabelText(head + tail, font, v.env.language).width;
                            EXPECT_TRUE(word > v.frame.width() && !buttonLabels.count(v.node->text))
                                << language << (dark ? " dark " : " light ")
                                << rawValue(tab) << (granted ? "" : " without permissions")
                                << ": \"" << lines[i] << "\" / \"" << lines[i + 1] << "\" in "
                                << v.frame.width() << " pt, the word " << word << " pt";
                        }
                    }
                }
            }
    EXPECT_GT(labels, 1000);
}

// What no page row shows, each cropped to where a person would look: the German sidebar with its
// longest item selected, an open pop-up menu with its check mark, the Excluded Apps list with an
// installed and a missing application, and the Accessibility page without the permission.
TEST_F(SettingsPicturesTest, StatesNoPageRowShowsMatchTheirReviewedPictures) {
    ASSERT_TRUE(test::facesInstalled(kSettingsFaces));
    sim().installedApps.push_back({"/Applications/Notes.app", "com.apple.Notes", "Notes"});
    sim().windows().setDarkAppearance(false);
    // A part of the window's content, drawn where it lies on the screen (with a menu over it).
    const auto content = [&](Rect local) {
        const auto& window = static_cast<const sim::SimWindow&>(*manager().window());
        const Point origin = screenSpace().contentTopLeft(window.frame(), window.contentHeight());
        return sim::Compositor(sim()).drawArea(
            Rect(origin.x + local.minX(), origin.y + local.minY(), local.width(), local.height()),
            2);
    };

    platform::defaults().set(DefaultsKey::appLanguage, std::string("de"));
    manager().show(SettingsTab::excluded);
    EXPECT_TRUE(test::matchesReviewedPicture(content(Rect(0, 0, 221, 300)),
                                             "settings-sidebar-de-excluded"));

    platform::defaults().set(DefaultsKey::appLanguage, std::string("en"));
    platform::defaults().set(DefaultsKey::excludedAppBundleIDs,
                             platform::PropertyValue(platform::PropertyValue::Array{
                                 "com.apple.Notes", "com.example.gone"}));
    manager().show(SettingsTab::general);  // a fresh page reads the stored list
    manager().show(SettingsTab::excluded);
    const auto list = host().visibleFrameOfText("com.example.gone");
    ASSERT_TRUE(list);
    EXPECT_TRUE(test::matchesReviewedPicture(content(Rect(221, list->minY() - 70, 479, 120)),
                                             "settings-Excluded-entries-en-light"));

    manager().show(SettingsTab::general);
    const auto control = host().visibleFrameOfText("English");
    ASSERT_TRUE(control);
    host().clickAt({control->midX(), control->midY()});
    const auto menu = sim().windows().menuWindow();
    ASSERT_TRUE(menu);
    const Rect shown = screenSpace().flipped(menu->frame()).insetBy(-12, -12);
    EXPECT_TRUE(test::matchesReviewedPicture(sim::Compositor(sim()).drawArea(shown, 2),
                                             "settings-language-menu-open"));
    sim().windows().closeMenu();

    // The German language menu left open while the page behind it changes to the empty
    // Excluded Apps list: what lies behind the menu does not read through its items.
    platform::defaults().set(DefaultsKey::appLanguage, std::string("de"));
    platform::defaults().set(DefaultsKey::excludedAppBundleIDs,
                             platform::PropertyValue(platform::PropertyValue::Array{}));
    manager().show(SettingsTab::general);
    const auto german = host().visibleFrameOfText("Deutsch");
    ASSERT_TRUE(german);
    host().clickAt({german->midX(), german->midY()});
    ASSERT_TRUE(sim().windows().menuWindow());
    manager().show(SettingsTab::excluded);
    ASSERT_TRUE(sim().windows().menuWindow());
    EXPECT_TRUE(test::matchesReviewedPicture(
        sim::Compositor(sim()).drawArea(
            screenSpace().flipped(sim().windows().menuWindow()->frame()).insetBy(-12, -12), 2),
        "settings-language-menu-over-excluded"));
    sim().windows().closeMenu();
    platform::defaults().set(DefaultsKey::appLanguage, std::string("en"));

    sim().trusted = false;
    manager().show(SettingsTab::about);
    manager().show(SettingsTab::accessibility);  // the page reads the permission when built
    EXPECT_TRUE(test::matchesReviewedPicture(content(Rect(221, 50, 479, 200)),
                                             "settings-Accessibility-missing-en-light"));
}

}  // namespace
}  // namespace lv
