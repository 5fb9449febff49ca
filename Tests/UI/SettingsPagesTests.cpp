/*
 * Drives the settings pages and their shared controls against a simulated system. A typical test
 * prepares the simulator, shows a page in one language, acts on it by its visible texts, and then
 * compares the rendered tree, the stored preferences and the simulator's own records of sounds,
 * opened URLs or login-item calls. Most page fixtures keep the page object in a member and give
 * showPage a closure over it, so a test can check the page's state as well as its drawing. Pages
 * and tests share the simulated defaults, and tests write to them directly to play the part of
 * another writer. Timed and queued work runs when the simulated dispatch clock is advanced or run
 * until idle, so preparation, opening and clock steps must keep their order.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Core/PreferencesManager.hpp"
#include "Support/SettingsPageTest.hpp"
#include "UI/Views/Settings/AboutTabContent.hpp"
#include "UI/Views/Settings/AccessibilityTabContent.hpp"
#include "UI/Views/Settings/AppearanceTabContent.hpp"
#include "UI/Views/Settings/ExcludedAppsTabContent.hpp"
#include "UI/Views/Settings/GeneralTabContent.hpp"
#include "UI/Views/Settings/SettingsComponents.hpp"
#include "UI/Views/Settings/ShortcutsTabContent.hpp"

namespace lv {
namespace {

using test::SettingsPageTest;
using Status = platform::LoginItem::Status;

// ---------------------------------------------------------------------------------------------
// Shared controls

TEST(SettingsControls, KnobFollowsStateAndPress) {
    struct Case {
        bool on, pressed;
        double width, offset, track;
    };
    // A press widens the knob by 3 pt towards the middle while its outer edge stays put. Off, the
    // left edge keeps at 2 and the right one goes from 2 + 16 = 18 to 2 + 19 = 21. On, the right
    // edge keeps at 32, as 16 + 16 and 13 + 19 both give, so the offset has to drop from 16 to 13.
    for (const Case& c : {Case{false, false, 16, 2, 0}, Case{false, true, 19, 2, 0},
                          Case{true, false, 16, 16, 1}, Case{true, true, 19, 13, 1}}) {
        const SwitchKnob k = switchKnob(c.on, c.pressed);
        EXPECT_EQ(k.width, c.width);
        EXPECT_EQ(k.leadingOffset, c.offset);
        EXPECT_EQ(k.onTrackOpacity, c.track);
    }
}

class SettingsControlsTest : public SettingsPageTest {};

TEST_F(SettingsControlsTest, RowHeightsFollowTheDetail) {
    auto& host = show([] {
        // The stack has no spacing, so row heights simply add up: the first row's 46 pt is also
        // where the second row begins, which the expected position of "Detailed" builds on.
        return ui::vstack(ui::HAlign::leading, 0,
                          {SettingRow("Plain", std::nullopt, 46, ui::text("x")),
                           SettingRow("Detailed", "One line.", 20, ui::text("y")),
                           SettingRow("Long", std::string(40, 'w') + " " + std::string(60, 'v'), 20,
                                      ui::text("z"))});
    });
    const Rect plain = *host.frameOfText("Plain");
    EXPECT_NEAR(plain.midY(), 23, 0.5);  // centred in a 46 pt row
    const Rect detailed = *host.frameOfText("Detailed");
    // The expected top starts from the first row's 46 pt and centres the two text lines. The
    // title's measured height goes into the sum, and the tolerance of 3 pt leaves room for
    // differences in font metrics.
    EXPECT_NEAR(detailed.minY(), 46 + 11 + (40 - detailed.height() - 4 - 13.9) / 2, 3);
    // A wrapped detail makes the row taller; the control stays centred.
    const Rect z = *host.frameOfText("z");
    const Rect longTitle = *host.frameOfText("Long");
    // The title sits at the top of its text block, so a control centred in a taller row lies well
    // below it. This is a lower bound and does not fix the row's exact height.
    EXPECT_GT(z.midY() - longTitle.minY(), 20);
    // The title's weight depends on the detail: medium above a detail line, regular when the title
    // stands alone.
    EXPECT_NE(host.dump().find("Text \"Detailed\" font=13/medium"), std::string::npos);
    EXPECT_NE(host.dump().find("Text \"Plain\" font=13/regular"), std::string::npos);
}

TEST_F(SettingsControlsTest, ToggleRowFlipsOncePerClickAndNotWhenDisabled) {
    // "k" is stored beforehand, but "d" is left unset and shows its fallback of true. A value
    // found under "d" later would therefore mean that the disabled row wrote it.
    sim().services().defaults->set("k", true);
    auto& host = show([] {
        return ui::vstack(
            ui::HAlign::leading, 0,
            {SettingToggleRow("Live", std::nullopt, ui::storedBool("k", true)),
             SettingToggleRow("Dead", std::nullopt, ui::storedBool("d", true)).disabled(true)});
    });
    ASSERT_TRUE(host.click("Live"));  // the row
    // If the row and the switch inside it both handled one click, the value would flip twice and
    // read true again.
    EXPECT_EQ(sim().storedDefault("k"), platform::PropertyValue(false));
    // The two buttons found are the switches, so the clickable row itself does not count as a
    // button node. The frames are taken once and used for both clicks below, which relies on a
    // flip leaving the rows where they are.
    const auto switchFrames = host.findAll(ui::Node::Kind::button);
    ASSERT_EQ(switchFrames.size(), 2u);
    const Rect knob = switchFrames[0].frame;
    ASSERT_TRUE(host.clickAt({knob.midX(), knob.midY()}));  // the switch itself
    EXPECT_EQ(sim().storedDefault("k"), platform::PropertyValue(true));

    const Rect dead = switchFrames[1].frame;
    // The results of these two clicks are left unchecked on purpose: what matters is that neither
    // the switch nor its row stores anything.
    host.clickAt({dead.midX(), dead.midY()});
    host.click("Dead");
    EXPECT_FALSE(sim().storedDefault("d").has_value());
    // Disabled by the part that holds it, the switch dims to 45 %.
    const std::string dump = host.dump();
    EXPECT_NE(dump.find("Button disabled"), std::string::npos);
    EXPECT_NE(dump.find("Capsule fill=white alpha=45%"), std::string::npos);
    // Assistive technologies see a switch with its value and no label.
    EXPECT_NE(dump.find("Accessibility switch label-hidden value=on"), std::string::npos);
    // The knob's two shadows.
    std::vector<double> radii;
    // Both rows draw shadows. The limit of 46 keeps those that end within the first row's height,
    // so the second switch does not add its own pair to the list.
    for (const auto& v : host.findAll(ui::Node::Kind::shadow))
        if (v.frame.maxY() < 46) radii.push_back(v.node->radius);
    EXPECT_EQ(radii, (std::vector<double>{0.5, 1.5}));
}

// The knob springs across on the session's clock (passing its place a little before it rests),
// and moves at once when the system asks for reduced motion.
TEST_F(SettingsControlsTest, SwitchSpringsUnlessMotionIsReduced) {
    auto& host = show([] { return ToggleSwitchControl(ui::storedBool("k", false)); });
    // Finds the knob by its shape, a capsule 16 pt high, and gives its left edge. The result of -1
    // for no match equals none of the expected positions, so a knob that is not found fails the
    // comparisons.
    const auto knobX = [&] {
        for (const auto& v : host.findAll(ui::Node::Kind::shape))
            if (v.node->shape == ui::ShapeKind::capsule && v.frame.height() == 16)
                return v.frame.minX();
        return -1.0;
    };
    const auto flip = [&] {
        const Rect f = host.findAll(ui::Node::Kind::button).at(0).frame;
        host.clickAt({f.midX(), f.midY()});
    };
    EXPECT_DOUBLE_EQ(knobX(), 2);
    flip();
    // The clock has not moved since the click, so the spring must still be at its starting point.
    // A knob already at 16 here would have jumped.
    EXPECT_DOUBLE_EQ(knobX(), 2);  // from where it was
    double farthest = 2;
    // Samples the position every 0.01 s over 0.4 s and keeps the largest. One long step would show
    // just the final place and miss the moment when the knob is beyond it.
    for (int i = 0; i < 40; ++i) {
        sim().dispatch().advance(0.01);
        farthest = std::max(farthest, knobX());
    }
    // The knob rests at 16, so a value above 16.05 proves the overshoot, with a small margin
    // against rounding.
    EXPECT_GT(farthest, 16.05);
    // Brings the total to 0.6 s, by which time the spring must have settled exactly on its target.
    sim().dispatch().advance(0.2);
    EXPECT_DOUBLE_EQ(knobX(), 16);

    sim().windows().setReduceMotion(true);
    // The clock is not advanced after this flip, so the knob has to be back at 2 through the click
    // alone.
    flip();
    EXPECT_DOUBLE_EQ(knobX(), 2);
}

TEST_F(SettingsControlsTest, LanguageSelectorShowsAndWritesCodes) {
    // "fr" is not among the offered codes. The selector then shows 한국어, not the "en" passed as
    // fallback, because that fallback stands in for an absent value and here a value is stored.
    sim().services().defaults->set(DefaultsKey::appLanguage, "fr");
    auto& host =
        show([] { return LanguageSelector(ui::storedString(DefaultsKey::appLanguage, "en")); });
    EXPECT_TRUE(hasText("한국어"));
    // No entry carries a tick: the label reads 한국어, but the stored "fr" matches none of the
    // entries.
    EXPECT_EQ(host.menuEntries("한국어"),
              (std::vector<std::string>{"한국어", "English", "日本語", "简体中文", "Deutsch"}));
    ASSERT_TRUE(host.chooseMenuItem("한국어", "Deutsch"));
    EXPECT_EQ(sim().storedDefault(DefaultsKey::appLanguage), platform::PropertyValue("de"));
    EXPECT_TRUE(hasText("Deutsch"));
    // The tick is part of the entry's title, so a test that looks up the selected entry by name
    // must expect the prefix.
    EXPECT_EQ(host.menuEntries("Deutsch").back(), "✓ Deutsch");
}

// ---------------------------------------------------------------------------------------------
// General

class GeneralPageTest : public SettingsPageTest {
protected:
    // Kept so that a test can call the page directly, as the login test does with
    // updateLaunchAtLogin.
    std::shared_ptr<GeneralTabContent> page;
    sim::SimHosting& open(AppLanguage language) {
        page = std::make_shared<GeneralTabContent>(language);
        // The closure owns a share of the page. Opening a second page replaces the member, but a
        // view that still holds the earlier closure keeps its own page alive.
        return showPage([p = page] { return p->body(); });
    }
};

TEST_F(GeneralPageTest, TextsInEveryLanguage) {
    struct Case {
        AppLanguage language;
        std::vector<std::string> texts;
    };
    // Each list is in the order in which the page gives its texts, because the comparison below
    // covers order and number as well as wording.
    const Case cases[] = {
        {AppLanguage::korean,
         {"기본 설정", "언어", "Lumivane 활성화", "Dock에 앱 아이콘 표시", "로그인 시 자동 실행",
          "붙여넣기", "우클릭으로 붙여넣기"}},
        {AppLanguage::english,
         {"Basic Settings", "Language", "Enable Lumivane", "Show App Icon in Dock",
          "Launch at Login", "Smooth Paste", "Allow paste with mouse right-click"}},
        {AppLanguage::japanese,
         {"基本設定", "言語", "Lumivane 機能を有効化", "Dockにアプリアイコンを表示",
          "Mac ログイン時に自動起動", "貼り付け", "右クリックでの即時貼り付けを許可"}},
        {AppLanguage::simplifiedChinese,
         {"基本设置", "语言", "启用 Lumivane 功能", "在程序坞 (Dock) 中显示图标",
          "Mac 开机时自动启动", "粘贴", "允许通过鼠标右键快速粘贴"}},
        {AppLanguage::german,
         {"Grundeinstellungen", "Sprache", "Lumivane aktivieren", "App-Symbol im Dock anzeigen",
          "Bei der Anmeldung starten", "Einfügen", "Einfügen per Rechtsklick erlauben"}},
    };
    for (const Case& c : cases) {
        auto& host = open(c.language);
        auto texts = host.texts();
        texts.erase(std::remove_if(texts.begin(), texts.end(),
                                   [](const std::string& t) {
                                       // The menu label, and the pane's title over the page.
                                       return t == "한국어" || t == "English" || t == "Page";
                                   }),
                    texts.end());
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(GeneralPageTest, SwitchesWriteTheirKeysAndFollowOtherWriters) {
    auto& host = open(AppLanguage::english);
    // The order is that of the rows: enabled, Dock icon, launch at login, right-click paste. Index
    // 2 is the login switch throughout the tests below.
    EXPECT_EQ(switches(), (std::vector<std::string>{"on", "on", "off", "off"}));
    host.click("Enable Lumivane");
    host.click("Show App Icon in Dock");
    host.click("Allow paste with mouse right-click");
    EXPECT_EQ(sim().storedDefault(DefaultsKey::enabled), platform::PropertyValue(false));
    EXPECT_EQ(sim().storedDefault(DefaultsKey::showInDock), platform::PropertyValue(false));
    EXPECT_EQ(sim().storedDefault(DefaultsKey::rightClickPaste), platform::PropertyValue(true));
    // The status-bar toggle writes "enabled": the page shows it at once.
    platform::defaults().set(DefaultsKey::enabled, true);
    // The dispatch queue has not run since the write, so the page must read the stored value
    // afresh and not wait for a queued redraw. The redraw itself is counted once the queue is
    // empty.
    EXPECT_EQ(switches()[0], "on");
    sim().dispatch().runUntilIdle();
    EXPECT_GE(host.redraws(), 1);
}

TEST_F(GeneralPageTest, LoginSwitchShowsTheSystemsStatus) {
    // The status must be set before the page opens, since the page reads it on coming into view.
    sim().loginItemStatus = Status::enabled;
    auto& host = open(AppLanguage::english);
    EXPECT_EQ(switches()[2], "on");  // corrected as the page came into view
    host.click("Launch at Login");   // off: unregisters
    EXPECT_EQ(sim().loginItemUnregistrations, 1);
    EXPECT_EQ(switches()[2], "off");

    // Held for approval: the switch stays off, the message and its button show.
    sim().loginItemRegistersAs = Status::requiresApproval;
    host.click("Launch at Login");
    // The click did register the application, but the system's answer was requiresApproval. The
    // switch follows the reported status and not the wish behind the click.
    EXPECT_EQ(switches()[2], "off");
    const std::string approval =
        "Allow Lumivane in System Settings → Login Items to finish enabling launch at login.";
    EXPECT_TRUE(hasText(approval));
    host.click("Open System Settings");
    EXPECT_EQ(sim().loginItemsSettingsOpened, 1);
    // Back without approving: both stay. Approved: the switch turns on, the message goes.
    sim().activate(sim().ownPid);
    // Activating the application's own process stands for the person's return from System
    // Settings. The queue is run to the end so that the page has dealt with the return before the
    // texts are read.
    sim().dispatch().runUntilIdle();
    EXPECT_TRUE(hasText(approval));
    sim().loginItemStatus = Status::enabled;
    sim().activate(sim().ownPid);
    sim().dispatch().runUntilIdle();
    EXPECT_FALSE(hasText(approval));
    EXPECT_EQ(switches()[2], "on");

    // Already enabled: switching on registers nothing.
    const int registrations = sim().loginItemRegistrations;
    // Called directly because a click on a switch that is already on would ask for off.
    page->updateLaunchAtLogin(true);
    EXPECT_EQ(sim().loginItemRegistrations, registrations);
}

// A message under the login switch stays only until a later change succeeds: each row makes
// the message appear through a click, then lets the next click (or the approval) succeed.
TEST_F(GeneralPageTest, ALaterSuccessClearsTheLoginMessage) {
    const std::string failed =
        "Could not change launch at login. Check Login Items in System Settings and try again.";
    const std::string approval =
        "Allow Lumivane in System Settings → Login Items to finish enabling launch at login.";
    struct Case {
        // Printed with a failure through SCOPED_TRACE, so the failing row can be told apart.
        const char* name;
        // The status the system reports while the page opens.
        Status before;
        // Makes the simulated system turn down the first change.
        bool refuses;
        // The status that a successful registration leads to.
        Status registersAs;
        // A reference to one of the two strings above, which live until the test ends and so
        // outlast the table.
        const std::string& message;
        int clicksToSucceed;  // 0: the person approves in System Settings and comes back
    };
    const Case cases[] = {
        {"registering refused, then allowed", Status::notRegistered, true, Status::enabled, failed,
         1},
        {"removed elsewhere, off fails, on succeeds", Status::enabled, false, Status::enabled,
         failed, 1},
        {"held for approval, then approved", Status::notRegistered, false,
         Status::requiresApproval, approval, 0},
        {"held for approval, then switched on again", Status::notRegistered, false,
         Status::requiresApproval, approval, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row leaves the status enabled and the answers set to succeed, so these
        // three must be set again before the page opens and reads the status.
        sim().loginItemStatus = c.before;
        sim().loginItemRefusesChanges = c.refuses;
        sim().loginItemRegistersAs = c.registersAs;
        auto& host = open(AppLanguage::english);
        ASSERT_EQ(switches()[2], c.before == Status::enabled ? "on" : "off");
        // Changes the status behind the open page's back. In the second row the switch still shows
        // on, so the first click asks for off and fails because nothing is registered; the click
        // after it asks for on and succeeds.
        if (c.before == Status::enabled) sim().loginItemStatus = Status::notRegistered;
        host.click("Launch at Login");
        // Stops the row here if the message never came up, since its absence at the end would then
        // prove nothing.
        ASSERT_TRUE(hasText(c.message));
        // From here on the system accepts changes, so whichever step follows is the later success
        // that has to clear the message.
        sim().loginItemRefusesChanges = false;
        sim().loginItemRegistersAs = Status::enabled;
        // The third row makes no further click: the status changes outside the page, and the
        // return to the application is what has to clear the message.
        if (c.clicksToSucceed == 0) {
            sim().loginItemStatus = Status::enabled;
            sim().activate(sim().ownPid);
            sim().dispatch().runUntilIdle();
        }
        for (int i = 0; i < c.clicksToSucceed; ++i)
            host.click("Launch at Login");
        EXPECT_FALSE(hasText(c.message));
        // The button belongs to the message and has to go with it.
        EXPECT_FALSE(hasText("Open System Settings"));
        EXPECT_EQ(switches()[2], "on");
    }
}

TEST_F(GeneralPageTest, FailedUnregistrationShowsTheFailure) {
    sim().loginItemStatus = Status::enabled;
    auto& host = open(AppLanguage::german);
    EXPECT_EQ(switches()[2], "on");
    // Removed in System Settings meanwhile: unregistering what is not registered fails.
    sim().loginItemStatus = Status::notRegistered;
    host.click("Bei der Anmeldung starten");
    // The simulator counts the attempt even though it fails.
    EXPECT_EQ(sim().loginItemUnregistrations, 1);
    // After the failure the switch shows the real status, notRegistered, and does not spring back
    // to the on it showed before the click.
    EXPECT_EQ(switches()[2], "off");
    EXPECT_TRUE(
        hasText("Start bei Anmeldung konnte nicht geändert werden. Anmeldeobjekte in den "
                "Systemeinstellungen prüfen und erneut versuchen."));
    writePicture("settings-general.png");
}

// ---------------------------------------------------------------------------------------------
// Feedback and Sound

class AppearancePageTest : public SettingsPageTest {
protected:
    std::shared_ptr<AppearanceTabContent> page;
    sim::SimHosting& open(AppLanguage language) {
        page = std::make_shared<AppearanceTabContent>(language);
        return showPage([p = page] { return page_body(p); });
    }
    static ui::View page_body(const std::shared_ptr<AppearanceTabContent>& p) { return p->body(); }
};

TEST(VolumePercent, TruncatesTowardZero) {
    EXPECT_EQ(volumePercentText(0.5), "50%");
    EXPECT_EQ(volumePercentText(0.05), "5%");
    EXPECT_EQ(volumePercentText(1.0), "100%");
    EXPECT_EQ(volumePercentText(0.57), "56%");  // 56.99999... in binary
    // NaN and infinity have no integer value, and converting them would be undefined behaviour in
    // C++, so they need their own way to "0%".
    EXPECT_EQ(volumePercentText(NAN), "0%");
    EXPECT_EQ(volumePercentText(INFINITY), "0%");
}

TEST_F(AppearancePageTest, FirstVisitAndTexts) {
    auto& host = open(AppLanguage::english);
    // Nothing has been stored yet, so these four switches and the 50% below are the page's
    // fallback values.
    EXPECT_EQ(switches(), (std::vector<std::string>{"on", "on", "on", "on"}));
    EXPECT_TRUE(hasText("50%"));
    for (const char* t : {"Visual Feedback & Preview", "Show screen badge on completion",
                          "Displays Copied, Cut, or Pasted badge near mouse cursor.",
                          "Ghost preview before paste (Hold Option)", "Sound & Haptics",
                          "Trackpad haptic feedback", "Play interaction sounds", "Sound volume"})
        EXPECT_TRUE(hasText(t)) << t;
    open(AppLanguage::korean);
    for (const char* t : {"화면 피드백", "동작 완료 배지 표시", "소리 및 햅틱", "효과음 음량"})
        EXPECT_TRUE(hasText(t)) << t;
    open(AppLanguage::german);
    for (const char* t :
         {"Visuelles Feedback & Vorschau", "Ton & Haptik", "Lautstärke", "Aktionstöne abspielen"})
        EXPECT_TRUE(hasText(t)) << t;
    (void)host;
}

TEST_F(AppearancePageTest, SliderPlaysTheCopySoundOncePerStopWithoutHaptics) {
    auto& host = open(AppLanguage::english);
    // Counted before the drag, so that the later comparison covers just what the drag itself
    // caused.
    const auto hapticsBefore = sim().performedHaptics().size();
    ASSERT_TRUE(host.dragSlider(0.6));
    sim().dispatch().runUntilIdle();
    const auto played = sim().playedSounds();
    // The drag starts from the fallback of 0.5 and crosses two stops, 0.55 and 0.6. Each stop
    // plays one preview at its own volume, so a drag does not play a sound for each small
    // movement.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_FLOAT_EQ(played[0].volume, 0.55f);
    EXPECT_FLOAT_EQ(played[1].volume, 0.6f);
    EXPECT_EQ(played[1].startTime, 0);
    EXPECT_EQ(sim().performedHaptics().size(), hapticsBefore);
    EXPECT_DOUBLE_EQ(platform::defaults().doubleForKey(DefaultsKey::soundVolume), 0.6);
    EXPECT_TRUE(hasText("60%"));
    // The lowest stop plays at 0.05; the floor of 0.01 is for smaller stored values.
    host.dragSlider(0);
    sim().dispatch().runUntilIdle();
    EXPECT_FLOAT_EQ(sim().playedSounds().back().volume, 0.05f);
}

// A volume written from outside as no finite number: the page shows it and settles. Before, a
// stored NaN called the change handler at every redraw (NaN never equals itself), and the
// handler's write queued the next redraw, with a preview sound each time.
TEST_F(AppearancePageTest, NonFiniteStoredVolumeSettlesWithoutSound) {
    // Should the page loop, a finite volume written after 200 blocks ends it, and the count shows.
    int blocks = 0;
    sim().dispatch().afterEachBlock = [&blocks] {
        // Tests for equality, so the rescuing write happens once per round and does not itself
        // keep the page busy.
        if (++blocks == 200) platform::defaults().set(DefaultsKey::soundVolume, 0.5);
    };
    // The macros are of type float; the casts make the loop run over doubles, the type in which
    // the volume is stored.
    for (double stored : {double(NAN), double(INFINITY)}) {
        blocks = 0;
        // Written before the page opens, so the page meets the odd value in its very first
        // drawing.
        platform::defaults().set(DefaultsKey::soundVolume, stored);
        auto& host = open(AppLanguage::english);
        sim().dispatch().runUntilIdle();
        EXPECT_TRUE(hasText("0%")) << stored;
        // Another setting changes: one redraw, and quiet again.
        const int before = host.redraws();
        platform::defaults().set(DefaultsKey::pastePreview, false);
        sim().dispatch().runUntilIdle();
        // A count below 200 shows that the page came to rest by itself and that the rescuing write
        // never ran.
        EXPECT_LT(blocks, 200) << stored;
        EXPECT_EQ(host.redraws() - before, 1) << stored;
        // Put back so that storing false is a real change in the second round too.
        platform::defaults().set(DefaultsKey::pastePreview, true);
        sim().dispatch().runUntilIdle();
    }
    // The callback holds a reference to the local counter and must be gone before that counter is.
    sim().dispatch().afterEachBlock = nullptr;
    EXPECT_TRUE(sim().playedSounds().empty());
}

TEST_F(AppearancePageTest, SoundsOffHideTheVolume) {
    auto& host = open(AppLanguage::english);
    host.click("Play interaction sounds");
    EXPECT_EQ(sim().storedDefault(DefaultsKey::soundFeedback), platform::PropertyValue(false));
    EXPECT_FALSE(hasText("Sound volume"));
    // The slider leaves the page together with its label, so there is nothing to drag and the call
    // reports false.
    EXPECT_FALSE(host.dragSlider(0.8));
    // A volume written from outside while sounds are off plays nothing.
    platform::defaults().set(DefaultsKey::soundVolume, 0.9);
    sim().dispatch().runUntilIdle();
    EXPECT_TRUE(sim().playedSounds().empty());
    // The row comes back with the volume written while it was hidden: 0.9 shows as 90%.
    platform::defaults().set(DefaultsKey::soundFeedback, true);
    EXPECT_TRUE(hasText("90%"));
    writePicture("settings-feedback.png");
}

// ---------------------------------------------------------------------------------------------
// Excluded Apps

class ExcludedPageTest : public SettingsPageTest {
protected:
    std::shared_ptr<ExcludedAppsTabContent> page;
    sim::SimHosting& open(AppLanguage language) {
        page = std::make_shared<ExcludedAppsTabContent>(language);
        return showPage([p = page] { return p->body(); });
    }
    // Gives an empty list both when the key is absent and when its value is not a list of strings.
    // A test that has to tell these cases from a stored empty list must ask the defaults directly.
    std::vector<std::string> stored() {
        return platform::defaults()
            .stringArrayForKey(DefaultsKey::excludedAppBundleIDs)
            .value_or(std::vector<std::string>{});
    }
};

// An identifier too long for its row stays on one line, cut inside the card: the card keeps the
// pane's width, its right border inside the pane, and the other rows keep their places.
TEST_F(ExcludedPageTest, LongIdentifierStaysInsideTheCard) {
    const std::string longID = "com.example.gone.with.a.very.long.identifier.that.keeps.going";
    platform::defaults().set(
        DefaultsKey::excludedAppBundleIDs,
        platform::PropertyValue(platform::PropertyValue::Array{"com.example.short", longID}));
    auto& host = open(AppLanguage::english);
    const auto shortRow = host.frameOfText("com.example.short");
    const auto longRow = host.frameOfText(longID);
    ASSERT_TRUE(shortRow && longRow);
    // Two rows of equal height mean that the long identifier did not wrap.
    EXPECT_NEAR(longRow->height(), shortRow->height(), 0.01);  // one line
    const Rect page = pageFrame();
    // 16 pt is the card's inner margin, so the text has to end before it and not merely before the
    // border.
    EXPECT_LE(longRow->maxX(), page.maxX() - 16);
    EXPECT_EQ(longRow->minX(), shortRow->minX());
    // In the picture: the card's border, then the pane's own white right of it, along the row.
    const auto image = picture();
    // Frames from the host count from the window content's top left corner, while the picture is
    // read at screen positions. Adding this point turns the one into the other.
    const Point content = screenSpace().contentTopLeft(
        window->frame(), std::static_pointer_cast<sim::SimWindow>(window)->contentHeight());
    const auto at = [&](double x, double y) { return image.at({content.x + x, content.y + y}); };
    // Three distances to the right of the card, so that text or a border spilling over by a little
    // or by a lot would be met.
    for (double dx : {2.0, 8.0, 16.0}) {
        const auto pane = at(page.maxX() + dx, longRow->midY());
        EXPECT_EQ(pane.red, 255) << dx;
        EXPECT_EQ(pane.blue, 255) << dx;
    }
    // Half a point inside the right edge the border must be drawn. White has red at its full 255,
    // so a lower value is enough to show something else there.
    EXPECT_LT(at(page.maxX() - 0.5, longRow->midY()).red, 255);
}

TEST_F(ExcludedPageTest, AddFromTheMenuAndRemove) {
    // Six applications run, but the menu offers three. The one with the identifier
    // com.lumivane.app, the accessory one and the one without an identifier drop out, while two
    // named Notes both stay because their identifiers differ.
    sim().addApplication("com.example.zed", "Zed");
    sim().addApplication("com.example.notes", "Notes");
    sim().addApplication("com.example.notes2", "Notes");
    sim().addApplication("com.lumivane.app", "Lumivane");
    sim().addApplication("com.example.agent", "Agent").activationPolicy =
        platform::ActivationPolicy::accessory;
    sim().addApplication(std::nullopt, "NoID");
    // Notes is the one installed application, so its row can show a name. Zed runs without being
    // installed and falls back to its identifier.
    sim().installedApps.push_back({"/Applications/Notes.app", "com.example.notes", "Notes"});
    auto& host = open(AppLanguage::english);
    EXPECT_TRUE(hasText("No excluded apps."));
    EXPECT_EQ(host.menuEntries("Add Running App…"),
              (std::vector<std::string>{"Notes", "Notes", "Zed"}));
    ASSERT_TRUE(host.chooseMenuItem("Add Running App…", "Zed"));
    ASSERT_TRUE(host.chooseMenuItem("Add Running App…", "Notes"));
    ASSERT_TRUE(host.chooseMenuItem("Add Running App…", "Zed"));  // already there
    // The list keeps the order in which entries were added, unlike the sorted menu, and choosing
    // Zed again neither repeats nor moves it. Of the two items titled Notes, the one chosen is
    // com.example.notes.
    EXPECT_EQ(stored(), (std::vector<std::string>{"com.example.zed", "com.example.notes"}));
    // Not installed: the raw identifier with the placeholder symbol.
    EXPECT_TRUE(hasText("com.example.zed"));
    EXPECT_TRUE(hasText("app.dashed"));
    EXPECT_TRUE(hasText("Notes"));
    writePicture("settings-excluded.png");

    const auto removes = host.findAll(ui::Node::Kind::button);
    // The browse button, then one remove button per row.
    ASSERT_EQ(removes.size(), 3u);
    host.clickAt({removes[1].frame.midX(), removes[1].frame.midY()});
    EXPECT_EQ(stored(), (std::vector<std::string>{"com.example.notes"}));
    // Looked up again because the remaining row has moved since the first removal; index 1 is now
    // its remove button.
    const auto last = host.findAll(ui::Node::Kind::button)[1];
    host.clickAt({last.frame.midX(), last.frame.midY()});
    EXPECT_TRUE(stored().empty());
    // Removing the last entry stores an empty list and does not delete the key.
    EXPECT_TRUE(sim().storedDefault(DefaultsKey::excludedAppBundleIDs).has_value());
    EXPECT_TRUE(hasText("No excluded apps."));
}

// Names sort by code point once canonically composed: a name typed with a combining accent sorts
// with its composed twin, after the plain letters. Each item shows its application's icon.
TEST_F(ExcludedPageTest, MenuItemsShowIconsInComposedNameOrder) {
    sim().addApplication("com.example.eclair", "E\u0301clair");  // É as E and a combining acute
    sim().addApplication("com.example.ezra", "Ezra");
    sim().addApplication("com.example.f", "F");
    sim().addApplication("com.example.ecole", "\u00C9cole");
    sim().installedApps.push_back({"/Applications/Ezra.app", "com.example.ezra", "Ezra"});
    auto& host = open(AppLanguage::english);
    const auto items = host.menuItems("Add Running App…");
    std::vector<std::string> titles;
    for (const auto& item : items)
        titles.push_back(item.title);
    // Composed, both accented names begin with U+00C9, which lies after F at U+0046, and then
    // "Écl" comes before "Éco". Compared as typed, the first name would begin with a plain E and
    // land between Ezra and F. The title still has its typed spelling, so the composed form serves
    // the comparison alone.
    EXPECT_EQ(titles, (std::vector<std::string>{"Ezra", "F", "E\u0301clair", "\u00C9cole"}));
    ASSERT_EQ(items.size(), 4u);
    // The icon is found through the installed application, which just Ezra has here; the others
    // run without one.
    EXPECT_EQ(items[0].icon, std::filesystem::path("/Applications/Ezra.app"));
    EXPECT_FALSE(items[1].icon);
}

TEST_F(ExcludedPageTest, BrowseAddsTheChosenBundle) {
    // A value of the wrong type must neither break the page nor count as an entry.
    platform::defaults().set(DefaultsKey::excludedAppBundleIDs, "not a list");
    sim().installedApps.push_back({"/Applications/Mail.app", "com.example.mail", "Mail"});
    sim().installedApps.push_back({"/Applications/Odd.app", std::nullopt, "Odd"});
    auto& host = open(AppLanguage::korean);
    EXPECT_TRUE(hasText("앱 선택..."));
    EXPECT_TRUE(hasText("실행 중인 앱 추가"));
    sim().openPanelAnswer = platform::OpenPanelResult{true, "/Applications/Odd.app"};
    host.click("앱 선택...");
    // The chosen bundle has no identifier, so nothing is written and the stored value is still not
    // a list.
    EXPECT_FALSE(platform::defaults().stringArrayForKey(DefaultsKey::excludedAppBundleIDs));
    // The first field says whether the panel was confirmed. Here it was cancelled, so the path
    // that comes with it must be ignored.
    sim().openPanelAnswer = platform::OpenPanelResult{false, "/Applications/Mail.app"};
    host.click("앱 선택...");
    sim().openPanelAnswer = platform::OpenPanelResult{true, "/Applications/Mail.app"};
    host.click("앱 선택...");
    // The first usable choice replaces the unreadable value with a proper list. The cancelled
    // choice of the same bundle left no entry.
    EXPECT_EQ(stored(), (std::vector<std::string>{"com.example.mail"}));
    // Each of the three clicks showed a panel, the cancelled one included.
    ASSERT_EQ(sim().openPanelsShown.size(), 3u);
    const auto& options = sim().openPanelsShown[0];
    EXPECT_TRUE(options.applicationsOnly);
    EXPECT_EQ(options.directory, std::filesystem::path("/Applications"));
    EXPECT_FALSE(options.canChooseDirectories);
    EXPECT_FALSE(options.allowsMultipleSelection);
    EXPECT_TRUE(hasText("Mail"));
}

// ---------------------------------------------------------------------------------------------
// Accessibility

class AccessibilityPageTest : public SettingsPageTest {
protected:
    std::shared_ptr<AccessibilityTabContent> page;
    // Read by the closure at each drawing; setting it to false and updating the host takes the
    // page off the screen.
    bool shown = true;
    sim::SimHosting& open(AppLanguage language) {
        page = std::make_shared<AccessibilityTabContent>(language);
        // Captures the fixture and not the page, because the closure must see later changes of the
        // flag.
        return showPage([this] { return shown ? page->body() : ui::text("elsewhere"); });
    }
};

TEST_F(AccessibilityPageTest, RecheckRunsOnlyWhileThePageShows) {
    sim().trusted = false;
    auto& host = open(AppLanguage::english);
    EXPECT_TRUE(hasText("Accessibility permission required."));
    EXPECT_TRUE(hasText("exclamationmark.triangle.fill"));
    ASSERT_TRUE(page->timer && page->timer->isValid());
    sim().trusted = true;
    // The permission is read again every 0.8 s: at 0.79 s the old answer still stands, and at 0.81
    // s the tick has passed.
    sim().dispatch().advance(0.79);
    EXPECT_FALSE(page->isTrusted);
    sim().dispatch().advance(0.02);
    EXPECT_TRUE(page->isTrusted);
    EXPECT_TRUE(hasText("Accessibility permission granted."));
    EXPECT_EQ(host.findText("checkmark.circle.fill")->env.color.name, ui::NamedColor::green);

    // A second owner of the timer, so that its state can still be checked after the page has let
    // go of it.
    const auto timer = page->timer;
    shown = false;
    // The flag is a plain member that announces no change, so the host has to be told to draw
    // again.
    host.update();
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(page->timer);
    sim().trusted = false;
    // Two seconds would hold two ticks if the timer were still running, and the withdrawn
    // permission would show.
    sim().dispatch().advance(2);
    EXPECT_TRUE(page->isTrusted);  // no tick while another page shows
    shown = true;
    host.update();
    EXPECT_TRUE(page->timer && page->timer->isValid());
    EXPECT_FALSE(page->isTrusted);  // re-read as the page came back
}

TEST_F(AccessibilityPageTest, ButtonsAskAndOpenThePanes) {
    sim().capture().screenRecordingGranted = false;
    auto& host = open(AppLanguage::english);
    host.click("Open System Settings");  // already trusted: still the prompting check
    EXPECT_EQ(sim().trustPrompts, 1);
    host.click("Request Permission");
    EXPECT_EQ(sim().screenCaptureRequests, 1);
    EXPECT_FALSE(page->hasScreenCapture);
    sim().grantScreenCaptureOnRequest = true;
    host.click("Request Permission");
    EXPECT_TRUE(page->hasScreenCapture);  // at once, before the next tick
    EXPECT_TRUE(hasText("Check Settings"));
    // Three clicks, three panes: the pane opens after a refused request and after a granted one
    // alike, and also for a permission that is already there.
    EXPECT_EQ(
        sim().openedURLs,
        (std::vector<std::string>{
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
            "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture",
            "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"}));
    writePicture("settings-accessibility.png");
}

TEST_F(AccessibilityPageTest, KoreanScreenRecordingRowKeepsItsButtonAndDetail) {
    sim().capture().screenRecordingGranted = false;
    open(AppLanguage::korean);
    const std::string detail = "이미지, PDF, 영상 등 화면에 보이는 텍스트를 인식할 수 있습니다.";
    EXPECT_TRUE(hasText("화면 기록 권한이 필요합니다."));
    EXPECT_TRUE(hasText(detail));
    sim().capture().screenRecordingGranted = true;
    // One full period of 0.8 s, enough for the tick that notices the new permission.
    sim().dispatch().advance(0.8);
    EXPECT_TRUE(hasText("화면 기록 권한이 허용되었습니다."));
    EXPECT_TRUE(hasText(detail));
    const auto texts = host().texts();
    // With both permissions granted, each of the two rows still has its button, and in Korean both
    // carry the same title.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "시스템 설정 열기"), 2);
}

// ---------------------------------------------------------------------------------------------
// About

class AboutPageTest : public SettingsPageTest {
protected:
    std::shared_ptr<AboutTabContent> page;
    sim::SimHosting& open(AppLanguage language) {
        page = std::make_shared<AboutTabContent>(language);
        return showPage([p = page] { return p->body(); });
    }
};

TEST_F(AboutPageTest, CopyConfirmationEndsTwoSecondsAfterTheFirstPress) {
    sim().bundleResourceFolders = {};
    auto& host = open(AppLanguage::english);
    EXPECT_TRUE(hasText("cursorarrow.rays"));  // no icon in the bundle
    EXPECT_TRUE(hasText("Feedback & Inquiries: support@lumivane.app"));
    ASSERT_TRUE(host.click("Copy email address"));
    EXPECT_EQ(sim().pasteboardString(), "support@lumivane.app");
    EXPECT_TRUE(hasText("Email address copied."));
    sim().dispatch().advance(0.15);  // the confirmation's colour eases in
    EXPECT_EQ(host.findText("checkmark")->env.color.name, ui::NamedColor::green);
    sim().dispatch().advance(1.35);
    // Presses again 1.5 s after the first press (0.15 + 1.35). The confirmation still shows at
    // 1.99 s and is gone at 2.01 s; had this press restarted the time, it would have stayed until
    // 3.5 s.
    host.click("Email address copied.");
    sim().dispatch().advance(0.49);
    EXPECT_TRUE(hasText("Email address copied."));
    sim().dispatch().advance(0.02);
    EXPECT_TRUE(hasText("Copy email address"));
    host.click("Feedback & Inquiries: support@lumivane.app");
    EXPECT_EQ(sim().openedURLs, (std::vector<std::string>{"mailto:support@lumivane.app"}));
}

TEST_F(AboutPageTest, RefusedPasteboardLeavesTheButtonIdle) {
    sim().pasteboardRefusesWrites = true;
    auto& host = open(AppLanguage::german);
    EXPECT_TRUE(hasText("Support & Feedback"));
    host.click("E-Mail-Adresse kopieren");
    // The confirmation depends on the write having succeeded, so a refused one leaves the title as
    // it was.
    EXPECT_TRUE(hasText("E-Mail-Adresse kopieren"));
    writePicture("settings-about.png");
}

TEST_F(AboutPageTest, BundleIconShowsInPlaceOfTheSymbol) {
    // A bundle with a readable "AppIcon.png"; an unreadable one falls back to the symbol.
    const auto folder = std::filesystem::path(LV_BUILD_DIR) / "about-icon-bundle";
    std::filesystem::create_directories(folder);
    sim::ScreenImage icon;
    icon.width = icon.height = 8;
    // Four bytes for each of the 64 pixels; the buffer has to match the width and height set
    // above.
    icon.rgba.assign(8 * 8 * 4, 200);
    ASSERT_TRUE(icon.writePng(folder / "AppIcon.png"));
    sim().bundleResourceFolders = {folder};
    auto& host = open(AppLanguage::english);
    const auto images = host.findAll(ui::Node::Kind::image);
    ASSERT_EQ(images.size(), 1u);
    // The picture is 8 pixels wide, so 54 pt is the size given by the page and not by the file.
    EXPECT_EQ(images[0].frame.size, (Size{54, 54}));
    EXPECT_FALSE(hasText("cursorarrow.rays"));
    { std::ofstream(folder / "AppIcon.png") << "not a picture"; }
    // The inner block has ended the stream, so the new bytes are in the file before the page is
    // looked at. The page is not opened again, which shows that it judges the file anew and does
    // not rely on the earlier reading.
    EXPECT_TRUE(hasText("cursorarrow.rays"));
}

// ---------------------------------------------------------------------------------------------
// Shortcuts

class ShortcutsPageTest : public SettingsPageTest {};

TEST_F(ShortcutsPageTest, GroupsRowsAndTheDimmedRightClick) {
    auto page = std::make_shared<ShortcutsTabContent>(AppLanguage::german);
    auto& host = showPage([page] { return page->body(); });
    for (const char* t :
         {"Satz kopieren", "Absatz kopieren", "Einfügen", "Ausschneiden", "Bildschirmtext erfassen",
          "⌘ + ⇧ + 2", "oder", "An Cursor-Position einfügen"})
        EXPECT_TRUE(hasText(t)) << t;
    // The page's five, the window's between sidebar and pane, the pane's under the title.
    EXPECT_EQ(host.findAll(ui::Node::Kind::divider).size(), 5u + 2u);
    const auto orText = host.findText("oder");
    // Right-click paste is off by default, so the alternative is shown dimmed and grey and not
    // left out.
    EXPECT_DOUBLE_EQ(orText->env.opacity, 0.25);
    EXPECT_TRUE(orText->env.grayscale);
    // Turned on while the page shows, the alternative comes up over 0.28 s.
    platform::defaults().set(DefaultsKey::rightClickPaste, true);
    sim().dispatch().advance(0.14);
    // Half of the 0.28 s has passed. An even change would be at 0.25 + 0.75 / 2 = 0.625; the wide
    // bounds accept an eased curve but neither the starting nor the final value.
    const double halfway = host.findText("oder")->env.opacity;
    EXPECT_GT(halfway, 0.4);
    EXPECT_LT(halfway, 0.85);
    // Makes 0.29 s in total, just past the end, so the opacity must be exactly 1.
    sim().dispatch().advance(0.15);
    EXPECT_DOUBLE_EQ(host.findText("oder")->env.opacity, 1);
    EXPECT_FALSE(host.findText("oder")->env.grayscale);
    // The trailing texts end at the card's trailing edge.
    const Rect action = *host.frameOfText("An Cursor-Position einfügen");
    EXPECT_NEAR(action.maxX(), pageFrame().maxX() - 16, 0.5);
    writePicture("settings-shortcuts-de.png");

    // The capture row lies below the 500 pt window: the wheel brings it into sight.
    EXPECT_FALSE(host.visibleFrameOfText("⌘ + ⇧ + 2"));
    // The point lies over the pane, and the negative amount moves the page towards its end.
    host.scrollWheel({460, 300}, -1000);
    EXPECT_TRUE(host.visibleFrameOfText("⌘ + ⇧ + 2"));
    EXPECT_TRUE(
        host.visibleFrameOfText("Gewünschten Bereich ziehen, um Text zu extrahieren und zu "
                                "kopieren."));
    writePicture("settings-shortcuts-de-end.png");
}

}  // namespace
}  // namespace lv
