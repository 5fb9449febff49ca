#include <gtest/gtest.h>

#include <filesystem>

#include "App/SettingsWindowManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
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

    sim().trusted = false;
    manager().show(SettingsTab::about);
    manager().show(SettingsTab::accessibility);  // the page reads the permission when built
    EXPECT_TRUE(test::matchesReviewedPicture(content(Rect(221, 50, 479, 200)),
                                             "settings-Accessibility-missing-en-light"));
}

}  // namespace
}  // namespace lv
