/*
 * Pins the raw codes of languages and settings tabs, the translated texts, and the choice of the
 * current language. The plain TEST cases pass each language or tab explicitly. The L10nCurrentTest
 * cases need a simulated session, because L10n::current() takes no argument: its answer comes from
 * the defaults store and the preferred language list, so both are set before the call. A code
 * found in the store is tried first, and the system's list matters only when that code names no
 * language.
 */
#include "Core/Localization.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/PreferencesManager.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::PropertyValue;

// Order is part of the contract here: the title and pill tables further down pick their column
// with the same index as allAppLanguages, so moving a language would compare its texts with those
// of another one.
TEST(AppLanguageTest, CasesInOrderWithTheirCodes) {
    const std::pair<AppLanguage, const char*> expected[] = {
        {AppLanguage::korean, "ko"},   {AppLanguage::english, "en"},
        {AppLanguage::japanese, "ja"}, {AppLanguage::simplifiedChinese, "zh-Hans"},
        {AppLanguage::german, "de"},
    };
    // Must stop the test on a mismatch, since the loop runs to allAppLanguages.size() and would
    // read past the end of a shorter expected table.
    ASSERT_EQ(allAppLanguages.size(), std::size(expected));
    for (std::size_t i = 0; i < allAppLanguages.size(); ++i) {
        SCOPED_TRACE(expected[i].second);
        EXPECT_EQ(allAppLanguages[i], expected[i].first);
        EXPECT_EQ(rawValue(allAppLanguages[i]), expected[i].second);
        EXPECT_EQ(appLanguageFromRawValue(expected[i].second), expected[i].first);
    }
}

TEST(AppLanguageTest, OnlyExactCodesNameALanguage) {
    // Near misses in case, spacing, script and region. Stored codes get no prefix matching, so
    // "zh" and "en-US" name nothing here, although the same strings do pick a language when they
    // come from the system's preferred list.
    for (const char* raw : {"", "KO", "Ko", "zh", "zh-hans", "ZH-HANS", "zh-Hant", "en-US", " ko",
                            "ko ", "german", "fr"}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(appLanguageFromRawValue(raw), std::nullopt);
    }
}

TEST(SettingsTabTest, RawValuesAreExactAndCaseSensitive) {
    // Raw values are identifiers, not the visible titles: the appearance tab is "Appearance" here,
    // while its English title is "Feedback & Sound".
    const std::pair<SettingsTab, const char*> expected[] = {
        {SettingsTab::general, "General"},
        {SettingsTab::shortcuts, "Shortcuts"},
        {SettingsTab::appearance, "Appearance"},
        {SettingsTab::excluded, "Excluded"},
        {SettingsTab::accessibility, "Accessibility"},
        {SettingsTab::about, "About"},
    };
    ASSERT_EQ(allSettingsTabs.size(), std::size(expected));
    for (std::size_t i = 0; i < allSettingsTabs.size(); ++i) {
        SCOPED_TRACE(expected[i].second);
        EXPECT_EQ(allSettingsTabs[i], expected[i].first);
        EXPECT_EQ(rawValue(allSettingsTabs[i]), expected[i].second);
        EXPECT_EQ(settingsTabFromRawValue(expected[i].second), expected[i].first);
    }
    // Two of these, "Feedback & Sound" and "Excluded Apps", are English titles, which shows that a
    // title cannot be used to look up a tab.
    for (const char* raw : {"general", "GENERAL", "Feedback & Sound", "Excluded Apps", ""})
        EXPECT_EQ(settingsTabFromRawValue(raw), std::nullopt) << raw;
}

TEST(L10nTest, TabTitlesInEveryLanguage) {
    struct Row {
        SettingsTab tab;
        std::array<const char*, 5> titles;  // korean, english, japanese, simplifiedChinese, german
    };
    const Row rows[] = {
        {SettingsTab::general, {"일반", "General", "一般", "通用", "Allgemein"}},
        {SettingsTab::shortcuts,
         {"단축키", "Shortcuts", "ショートカット", "快捷键", "Kurzbefehle"}},
        {SettingsTab::appearance,
         {"알림 및 소리", "Feedback & Sound", "通知とサウンド", "通知与声音", "Feedback & Ton"}},
        {SettingsTab::excluded,
         {"제외할 앱", "Excluded Apps", "除外アプリ", "排除的应用", "Ausgenommene Apps"}},
        {SettingsTab::accessibility,
         {"권한", "Accessibility", "アクセシビリティ", "辅助功能", "Bedienungshilfen"}},
        {SettingsTab::about, {"정보", "About", "情報", "关于", "Über"}},
    };
    // Adding a tab without a row of titles fails here instead of leaving the new tab untested.
    ASSERT_EQ(std::size(rows), allSettingsTabs.size());
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < allAppLanguages.size(); ++i) {
            SCOPED_TRACE(testing::Message()
                         << rawValue(row.tab) << " / " << rawValue(allAppLanguages[i]));
            EXPECT_EQ(L10n::tabTitle(row.tab, allAppLanguages[i]), row.titles[i]);
        }
    }
}

TEST(L10nTest, CollectedPillInEveryLanguage) {
    struct Case {
        std::int64_t count;
        std::array<const char*, 5> texts;  // korean, english, japanese, simplifiedChinese, german
    };
    // Zero, one and many share one wording per language, so there is no plural form to choose. The
    // number leads the text except in Chinese, where it stands inside, as in "已复制 12 条".
    const Case cases[] = {
        {12, {"12개 복사됨", "12 Copied", "12件コピー", "已复制 12 条", "12 kopiert"}},
        {1, {"1개 복사됨", "1 Copied", "1件コピー", "已复制 1 条", "1 kopiert"}},
        {0, {"0개 복사됨", "0 Copied", "0件コピー", "已复制 0 条", "0 kopiert"}},
        // Plain digits: no grouping separator at any size.
        {1234567,
         {"1234567개 복사됨", "1234567 Copied", "1234567件コピー", "已复制 1234567 条",
          "1234567 kopiert"}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < allAppLanguages.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.count << " / " << rawValue(allAppLanguages[i]));
            EXPECT_EQ(L10n::pillCollected(c.count, allAppLanguages[i]), c.texts[i]);
        }
    }
}

class L10nCurrentTest : public SimTest {};

TEST_F(L10nCurrentTest, StoredCodeWinsOtherwiseFirstPreferredLanguageDecides) {
    struct Case {
        // An empty optional means the key is removed, which differs from a stored "" that is
        // present but names no language.
        std::optional<PropertyValue> stored;
        std::vector<std::string> preferred;
        AppLanguage expected;
    };
    // Take "fr" with "zh-Hant-TW": "fr" is not a known code, so the first preferred entry is
    // examined, and its "zh" beginning gives simplifiedChinese even though the tag asks for the
    // traditional script. An unmatched first entry such as "pt-BR" gives English, as does an empty
    // list.
    const Case cases[] = {
        // A stored code that names a language is the language, whatever the system prefers.
        {"zh-Hans", {"en-US"}, AppLanguage::simplifiedChinese},
        {"ko", {"de-DE"}, AppLanguage::korean},
        {"en", {"ko-KR"}, AppLanguage::english},
        {"ja", {}, AppLanguage::japanese},
        {"de", {"ja-JP"}, AppLanguage::german},
        // Anything else falls back to the system's first preferred language, by its beginning.
        {"zh-hans", {"en-US"}, AppLanguage::english},
        {"zh", {"ja-JP"}, AppLanguage::japanese},
        {"fr", {"de-CH"}, AppLanguage::german},
        {"fr", {"zh-Hant-TW"}, AppLanguage::simplifiedChinese},
        {"fr", {"zh-Hans-CN"}, AppLanguage::simplifiedChinese},
        {"fr", {"pt-BR"}, AppLanguage::english},
        {"fr", {"ko-KR", "de-DE"}, AppLanguage::korean},
        {"fr", {"en-GB", "de-DE"}, AppLanguage::english},  // only the first entry counts
        {"fr", {}, AppLanguage::english},
        {"", {"ja"}, AppLanguage::japanese},
        {7, {"de-AT"}, AppLanguage::german},  // a number reads as "7"
        {PropertyValue::Array{"ja"}, {"ko"}, AppLanguage::korean},
        {std::nullopt, {"ja-JP"}, AppLanguage::japanese},
        {std::nullopt, {"zh"}, AppLanguage::simplifiedChinese},
        {std::nullopt, {"fr-FR"}, AppLanguage::english},
        {std::nullopt, {}, AppLanguage::english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "stored="
                     << (c.stored ? c.stored->stringValue().value_or("<non-string>") : "<absent>")
                     << " preferred=" << testing::PrintToString(c.preferred));
        // All rows share one session, so the absent case has to remove the key; otherwise the
        // value stored by the row before it would still be read.
        if (c.stored)
            platform::defaults().set(DefaultsKey::appLanguage, *c.stored);
        else
            platform::defaults().removeObject(DefaultsKey::appLanguage);
        // Changed between calls without any reset, so an answer remembered from an earlier row
        // would fail the check.
        sim().preferredLanguages = c.preferred;
        EXPECT_EQ(L10n::current(), c.expected);
    }
}

TEST_F(L10nCurrentTest, FollowsEveryChangeOfTheStoredCode) {
    sim().preferredLanguages = {"ja-JP"};
    // The registered "en" is read like a stored code and therefore beats the preferred "ja-JP". It
    // also outlives this temporary manager, as the last check of the test shows.
    PreferencesManager().registerDefaults();  // registers "en" for a non-Korean system
    EXPECT_EQ(L10n::current(), AppLanguage::english);

    platform::defaults().set(DefaultsKey::appLanguage, "de");
    EXPECT_EQ(L10n::current(), AppLanguage::german);
    // The unknown "xx" hides the registered "en", and the fallback goes to the system's list, not
    // to the registered value, hence Japanese.
    platform::defaults().set(DefaultsKey::appLanguage, "xx");
    EXPECT_EQ(L10n::current(), AppLanguage::japanese);
    // With the stored value gone the registered "en" is visible again, so the result is English
    // and not the preferred Japanese.
    platform::defaults().removeObject(DefaultsKey::appLanguage);
    EXPECT_EQ(L10n::current(), AppLanguage::english);
}

}  // namespace
}  // namespace lv::test
