#include <gtest/gtest.h>

#include "Core/PreferencesManager.hpp"
#include "Support/SettingsPageTest.hpp"
#include "UI/Views/SettingsView.hpp"

namespace lv {
namespace {

namespace ui = platform::ui;

class SettingsViewTest : public test::SettingsPageTest {
protected:
    std::shared_ptr<SettingsView> root;
    sim::SimHosting& open(SettingsTab tab, std::string languageDefault = "en") {
        root = std::make_shared<SettingsView>(tab, std::move(languageDefault));
        view = platform::windows().makeHostingView(Rect(0, 0, 700, 500),
                                                   [r = root] { return r->body(); });
        return host();
    }
};

TEST(SettingsTabs, RawValuesAreExact) {
    EXPECT_EQ(settingsTabFromRawValue("General"), SettingsTab::general);
    EXPECT_EQ(settingsTabFromRawValue("general"), std::nullopt);
    EXPECT_EQ(settingsTabFromRawValue("Appearance"), SettingsTab::appearance);
}

TEST_F(SettingsViewTest, SidebarInEveryLanguage) {
    struct Case {
        const char* code;
        std::vector<std::string> sidebar;  // header, three items, two items, header, one item
    };
    const Case cases[] = {
        {"ko", {"일반", "일반", "단축키", "알림 및 소리", "제외할 앱", "권한", "정보", "정보"}},
        {"en",
         {"GENERAL", "General", "Shortcuts", "Feedback & Sound", "Excluded Apps", "Accessibility",
          "ABOUT", "About"}},
        {"ja",
         {"一般", "一般", "ショートカット", "通知とサウンド", "除外アプリ", "アクセシビリティ",
          "アプリ情報", "情報"}},
        {"zh-Hans",
         {"通用", "通用", "快捷键", "通知与声音", "排除的应用", "辅助功能", "关于", "关于"}},
        {"de",
         {"ALLGEMEIN", "Allgemein", "Kurzbefehle", "Feedback & Ton", "Ausgenommene Apps",
          "Bedienungshilfen", "ÜBER", "Über"}},
        {"fr", {"일반", "일반", "단축키", "알림 및 소리", "제외할 앱", "권한", "정보", "정보"}},
    };
    for (const Case& c : cases) {
        platform::defaults().set(DefaultsKey::appLanguage, c.code);
        auto& host = open(SettingsTab::about);
        const auto texts = host.texts();
        ASSERT_GE(texts.size(), 9u) << c.code;
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 8), c.sidebar) << c.code;
        EXPECT_EQ(texts[8], c.sidebar.back()) << c.code;  // the page title
    }
}

TEST_F(SettingsViewTest, AbsentLanguageUsesTheDefaultGiven) {
    auto& host = open(SettingsTab::general, "de");
    EXPECT_TRUE(host.frameOfText("ALLGEMEIN"));
}

TEST_F(SettingsViewTest, SidebarSwitchesPagesAndTheirTimers) {
    auto& host = open(SettingsTab::general);
    EXPECT_TRUE(host.frameOfText("Basic Settings"));
    ASSERT_TRUE(host.click("Accessibility"));
    EXPECT_EQ(root->selectedTab, SettingsTab::accessibility);
    EXPECT_TRUE(host.frameOfText("Accessibility permission granted."));
    EXPECT_FALSE(host.frameOfText("Basic Settings"));
    // The permission re-check runs while the page shows, and stops when another page shows.
    sim().trusted = false;
    sim().dispatch().advance(0.8);
    EXPECT_TRUE(host.frameOfText("Accessibility permission required."));
    ASSERT_TRUE(host.click("About"));
    EXPECT_TRUE(host.frameOfText("Support & Feedback"));
    sim().trusted = true;
    sim().dispatch().advance(2);
    ASSERT_TRUE(host.click("Accessibility"));
    EXPECT_TRUE(host.frameOfText("Accessibility permission granted."));
    // The selected item shows in the accent colour, the others in the label colours.
    EXPECT_EQ(host.findText("Accessibility")->env.color.name, ui::NamedColor::accent);
    EXPECT_EQ(host.findText("About")->env.color.name, ui::NamedColor::primaryLabel);
    writePicture("settings-window-accessibility.png");
}

TEST_F(SettingsViewTest, ChoosingALanguageRedrawsTheWholeWindow) {
    auto& host = open(SettingsTab::general);
    ASSERT_TRUE(host.chooseMenuItem("English", "Deutsch"));
    for (const char* t :
         {"ALLGEMEIN", "Allgemein", "Grundeinstellungen", "Lumivane aktivieren", "Deutsch"})
        EXPECT_TRUE(host.frameOfText(t)) << t;
    // Another writer: the window follows at once.
    platform::defaults().set(DefaultsKey::appLanguage, "ja");
    EXPECT_TRUE(host.frameOfText("基本設定"));
    writePicture("settings-window-general.png");
}

TEST_F(SettingsViewTest, HoverFillShowsOnlyOnUnselectedItems) {
    auto& host = open(SettingsTab::general);
    const auto fills = [&](ui::NamedColor name, double opacity) {
        int n = 0;
        for (const auto& v : host.findAll(ui::Node::Kind::shape))
            if (v.node->fill && v.node->fill->name == name && v.node->fill->opacity == opacity &&
                v.frame.maxX() <= 220)
                ++n;
        return n;
    };
    EXPECT_EQ(fills(ui::NamedColor::accent, 0.12), 1);
    EXPECT_EQ(fills(ui::NamedColor::primaryLabel, 0.05), 0);
    host.hover("About");
    EXPECT_EQ(fills(ui::NamedColor::primaryLabel, 0.05), 1);
    host.hover("General");  // the selected item keeps its accent fill
    EXPECT_EQ(fills(ui::NamedColor::primaryLabel, 0.05), 0);
    EXPECT_EQ(fills(ui::NamedColor::accent, 0.12), 1);
    host.hoverAt(std::nullopt);
    EXPECT_EQ(fills(ui::NamedColor::primaryLabel, 0.05), 0);
}

TEST_F(SettingsViewTest, PagesLieInTheDetailPane) {
    auto& host = open(SettingsTab::shortcuts);
    const Rect title = *host.frameOfText("Shortcuts");  // the sidebar item
    EXPECT_LT(title.maxX(), 220);
    const Rect group = *host.frameOfText("Sentence Copy");
    EXPECT_NEAR(group.minX(), 220 + 1 + 24, 0.5);
    EXPECT_GT(group.minY(), 50);
}

}  // namespace
}  // namespace lv
