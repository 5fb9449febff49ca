#include <gtest/gtest.h>

#include <filesystem>

#include "App/SettingsWindowManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Support/SimTest.hpp"

namespace lv {
namespace {

class SettingsPicturesTest : public test::SimTest {
protected:
    SettingsWindowManager& manager() { return SettingsWindowManager::shared(); }
    sim::SimHosting& host() { return *sim::simHosting(manager().window()->contentView().get()); }
    sim::ScreenImage picture() { return sim::Compositor(sim()).drawWindow(*manager().window(), 2); }
};

// Every page in English and Korean, light and dark, the Shortcuts page also scrolled to its end:
// written for a person to look at. The appearance switches while the window is open, and the
// page follows at once.
TEST_F(SettingsPicturesTest, EveryPageInEnglishAndKoreanLightAndDark) {
    const auto folder = std::filesystem::path(LV_BUILD_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    const SettingsTab tabs[] = {SettingsTab::general,       SettingsTab::shortcuts,
                                SettingsTab::appearance,    SettingsTab::excluded,
                                SettingsTab::accessibility, SettingsTab::about};
    manager().show(SettingsTab::general);
    for (const bool dark : {false, true}) {
        sim().windows().setDarkAppearance(dark);
        const char* look = dark ? "dark" : "light";
        for (const char* language : {"en", "ko"}) {
            platform::defaults().set(DefaultsKey::appLanguage, std::string(language));
            for (SettingsTab tab : tabs) {
                manager().show(tab);
                const std::string name =
                    "settings-" + std::string(rawValue(tab)) + "-" + language + "-" + look;
                const auto image = picture();
                ASSERT_TRUE(image.writePng(folder / (name + ".png")));
                // The pane's background under the title: white, or the dark control colour.
                const auto pane = image.at({image.area.minX() + 600, image.area.maxY() - 4});
                EXPECT_NEAR(pane.red, dark ? 30 : 255, 2) << name;
                if (tab == SettingsTab::shortcuts) {
                    host().scrollWheel({460, 300}, -1e6);
                    EXPECT_TRUE(host().visibleFrameOfText(
                        language == std::string("en") ? "Capture Screen Text" : "화면 글자 캡처"));
                    ASSERT_TRUE(picture().writePng(folder / (name + "-end.png")));
                }
            }
        }
    }
}

}  // namespace
}  // namespace lv
