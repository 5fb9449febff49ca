/*
 * Checks how PreferencesManager carries settings from the defaults store to its cached fields and
 * to the desktop. registerDefaults() supplies values that apply while nothing is stored; reload()
 * then refreshes the cache, sets the activation policy from showInDock and notifies
 * onPreferencesChanged once both are up to date. The tests change the store, call reload() and
 * look at the result. Where each case needs an untouched store, a separate SimDesktop is installed
 * for it and the fixture's own one is put back afterwards.
 */
#include "Core/PreferencesManager.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::ActivationPolicy;
using platform::PropertyValue;

class PreferencesManagerTest : public SimTest {
protected:
    platform::Defaults& defaults() { return platform::defaults(); }

    // GoogleTest builds a new fixture for each test, so cached values and the change callback do
    // not carry over from one test to the next.
    PreferencesManager prefs;
};

TEST_F(PreferencesManagerTest, LanguageDefaultFollowsFirstPreferredLanguage) {
    struct Case {
        std::vector<std::string> languages;
        const char* expected;
    };
    // Only Korean in first place gives "ko". Japanese gets "en" although it is a supported
    // language, so after registration a Japanese system starts in English.
    const Case cases[] = {
        {{"ko-KR"}, "ko"},
        {{"ko"}, "ko"},
        {{"ko-KR", "en-US"}, "ko"},
        {{"en-US"}, "en"},
        {{"en-US", "ko-KR"}, "en"},
        {{"ja-JP"}, "en"},
        {{}, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.languages));
        // The language list has to be in place before registerDefaults(), which picks the language
        // from it at that moment. A new desktop per row keeps earlier registrations out.
        sim::SimDesktop fresh;
        fresh.preferredLanguages = c.languages;
        fresh.install();
        PreferencesManager local;
        local.registerDefaults();
        EXPECT_EQ(platform::defaults().stringForKey("appLanguage"), c.expected);
        // Reinstalls the fixture's desktop while fresh still exists, since fresh is destroyed at
        // the end of this pass.
        sim().install();
    }
}

TEST_F(PreferencesManagerTest, RegistersTheNineDefaultsWithoutStoringThem) {
    prefs.registerDefaults();
    const std::vector<std::pair<const char*, PropertyValue>> registered = {
        {"appLanguage", "en"},
        {"enabled", true},
        {"showInDock", true},
        {"optionPaste", true},
        {"rightClickPaste", false},
        {"feedback", true},
        {"pastePreview", true},
        {"hasSeenWelcome", false},
        {"excludedAppBundleIDs", PropertyValue::Array{}},
    };
    for (const auto& [key, value] : registered) {
        SCOPED_TRACE(key);
        // The two lookups must disagree: object() falls through to the registered value, while
        // storedDefault() finds nothing because registering writes nothing to the store.
        EXPECT_EQ(defaults().object(key), value);
        EXPECT_EQ(sim().storedDefault(key), std::nullopt);
    }
    // These keys get no registered value, so a lookup reports them as absent, which is not the
    // same as false or zero.
    for (const char* key : {"hapticFeedback", "soundFeedback", "soundVolume", "debugLog",
                            "appliedType3Version", "soundTheme"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(defaults().object(key), std::nullopt);
    }

    // A stored value wins over the registered one.
    defaults().set("appLanguage", "ko");
    // Registering a second time leaves the stored "ko" in place, even though the value being
    // registered is "en".
    prefs.registerDefaults();
    EXPECT_EQ(defaults().stringForKey("appLanguage"), "ko");
}

// Three rounds on one object. Every value in the middle round differs from the first, so a field
// that reload() forgets to copy is noticed, and the last round returns to the first.
TEST_F(PreferencesManagerTest, ReloadCopiesStoredFlagsAndFallsBackToRegistered) {
    prefs.registerDefaults();
    prefs.reload();
    EXPECT_TRUE(prefs.cachedEnabled);
    EXPECT_TRUE(prefs.cachedOptionPasteEnabled);
    EXPECT_FALSE(prefs.cachedRightClickPasteEnabled);
    EXPECT_TRUE(prefs.cachedFeedbackEnabled);
    EXPECT_TRUE(prefs.cachedPastePreviewEnabled);
    EXPECT_TRUE(prefs.cachedExcludedAppBundleIDs.empty());

    defaults().set("enabled", false);
    defaults().set("optionPaste", false);
    defaults().set("rightClickPaste", true);
    defaults().set("feedback", false);
    defaults().set("pastePreview", false);
    // The repeated identifier collapses: three stored entries become a set of two.
    defaults().set("excludedAppBundleIDs",
                   PropertyValue::Array{"com.example.b", "com.example.a", "com.example.b"});
    prefs.reload();
    EXPECT_FALSE(prefs.cachedEnabled);
    EXPECT_FALSE(prefs.cachedOptionPasteEnabled);
    EXPECT_TRUE(prefs.cachedRightClickPasteEnabled);
    EXPECT_FALSE(prefs.cachedFeedbackEnabled);
    EXPECT_FALSE(prefs.cachedPastePreviewEnabled);
    EXPECT_EQ(prefs.cachedExcludedAppBundleIDs,
              (std::set<std::string>{"com.example.a", "com.example.b"}));

    // Removing the stored values brings back the registered ones.
    for (const char* key : {"enabled", "optionPaste", "rightClickPaste", "feedback", "pastePreview",
                            "excludedAppBundleIDs"})
        defaults().removeObject(key);
    prefs.reload();
    EXPECT_TRUE(prefs.cachedEnabled);
    EXPECT_TRUE(prefs.cachedOptionPasteEnabled);
    EXPECT_FALSE(prefs.cachedRightClickPasteEnabled);
    EXPECT_TRUE(prefs.cachedFeedbackEnabled);
    EXPECT_TRUE(prefs.cachedPastePreviewEnabled);
    EXPECT_TRUE(prefs.cachedExcludedAppBundleIDs.empty());
}

// Each stored value converts to the opposite of its registered default, so a conversion that gave
// up and used the default would fail.
TEST_F(PreferencesManagerTest, StoredValuesReadWithThePlatformsBooleanConversions) {
    prefs.registerDefaults();
    defaults().set("enabled", "NO");
    defaults().set("feedback", 0);
    defaults().set("rightClickPaste", "YES");
    prefs.reload();
    EXPECT_FALSE(prefs.cachedEnabled);
    EXPECT_FALSE(prefs.cachedFeedbackEnabled);
    EXPECT_TRUE(prefs.cachedRightClickPasteEnabled);
}

TEST_F(PreferencesManagerTest, PastePreviewAbsentFromEveryDomainReadsTrue) {
    // Not even registered: unlike the other flags, a missing key still means on.
    prefs.cachedPastePreviewEnabled = false;
    // The cache was set to false just before, so reload() has to write true itself for the next
    // check to pass.
    prefs.reload();
    EXPECT_TRUE(prefs.cachedPastePreviewEnabled);
    EXPECT_FALSE(prefs.cachedFeedbackEnabled);

    // Present in the global domain only: that value counts.
    sim().setGlobalDefault("pastePreview", false);
    // The fallback to true applies only if no domain holds the key; here the global false is
    // found, so it wins.
    prefs.reload();
    EXPECT_FALSE(prefs.cachedPastePreviewEnabled);
}

TEST_F(PreferencesManagerTest, ExcludedAppsThatAreNotAnArrayOfStringsGiveAnEmptySet) {
    prefs.registerDefaults();
    // One wrong element rejects the whole array: the entry holding "com.example.app" and 3 gives
    // an empty set, not a set with the one valid string.
    const std::vector<PropertyValue> values = {
        "com.example.app",
        PropertyValue::Array{"com.example.app", 3},
        // Wrapped explicitly: a braced Array inside braces is a copy to clang, not a nested array.
        PropertyValue::Array{PropertyValue(PropertyValue::Array{"com.example.app"})},
        PropertyValue::Dictionary{{"com.example.app", true}},
        7,
        true,
    };
    for (const PropertyValue& v : values) {
        SCOPED_TRACE(testing::PrintToString(v.storage().index()));
        // Seeded so that a reload() which returned early on a bad value, leaving the old set in
        // place, would be caught.
        prefs.cachedExcludedAppBundleIDs = {"stale"};
        defaults().set("excludedAppBundleIDs", v);
        prefs.reload();
        EXPECT_TRUE(prefs.cachedExcludedAppBundleIDs.empty());
    }
}

TEST_F(PreferencesManagerTest, ShowInDockDecidesTheActivationPolicy) {
    struct Case {
        std::optional<PropertyValue> stored;
        ActivationPolicy expected;
    };
    // Only an absent key defaults to regular. A value that is present but unreadable as a boolean,
    // such as "junk", counts as false and gives accessory.
    const Case cases[] = {
        {std::nullopt, ActivationPolicy::regular}, {false, ActivationPolicy::accessory},
        {true, ActivationPolicy::regular},         {"NO", ActivationPolicy::accessory},
        {0, ActivationPolicy::accessory},          {"YES", ActivationPolicy::regular},
        {"junk", ActivationPolicy::accessory},
    };
    // Running the table with and without registration shows that an absent key means regular even
    // when no registered true backs it.
    for (bool registered : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "registered=" << registered << " value index="
                                            << (c.stored ? int(c.stored->storage().index()) : -1));
            // A new desktop per case starts with no stored showInDock and its initial policy, so
            // neither can leak from the previous case.
            sim::SimDesktop fresh;
            fresh.install();
            if (registered) PreferencesManager().registerDefaults();
            if (c.stored) platform::defaults().set("showInDock", *c.stored);
            PreferencesManager local;
            local.reload();
            EXPECT_EQ(fresh.activationPolicy, c.expected);
            sim().install();
        }
    }
}

TEST_F(PreferencesManagerTest, PolicyIsSetOnlyWhenItChanges) {
    prefs.registerDefaults();
    // The counts below assume this starting policy: the first reload() wants regular as well, so
    // it must not count as a change.
    ASSERT_EQ(sim().activationPolicy, ActivationPolicy::regular);
    prefs.reload();
    EXPECT_EQ(sim().activationPolicyChanges, 0);

    defaults().set("showInDock", false);
    prefs.reload();
    EXPECT_EQ(sim().activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(sim().activationPolicyChanges, 1);
    prefs.reload();
    prefs.reload();
    EXPECT_EQ(sim().activationPolicyChanges, 1);

    // Removal uncovers the registered true, which switches the policy back and makes the count 2.
    // Storing true explicitly afterwards asks for the same policy, so the count stays at 2.
    defaults().removeObject("showInDock");
    prefs.reload();
    EXPECT_EQ(sim().activationPolicy, ActivationPolicy::regular);
    EXPECT_EQ(sim().activationPolicyChanges, 2);

    defaults().set("showInDock", true);
    prefs.reload();
    EXPECT_EQ(sim().activationPolicyChanges, 2);
}

TEST_F(PreferencesManagerTest, ChangeCallbackSeesUpdatedCacheAndPolicy) {
    prefs.registerDefaults();
    prefs.reload();  // without a callback: nothing to call

    defaults().set("enabled", false);
    defaults().set("showInDock", false);
    defaults().set("excludedAppBundleIDs", PropertyValue::Array{"com.example.app"});
    int calls = 0;
    // The expectations sit inside the callback to test the order within reload(): they fail if it
    // is called before the cache is filled or the policy is set.
    prefs.onPreferencesChanged = [&] {
        ++calls;
        EXPECT_FALSE(prefs.cachedEnabled);
        EXPECT_EQ(prefs.cachedExcludedAppBundleIDs, std::set<std::string>{"com.example.app"});
        EXPECT_EQ(sim().activationPolicy, ActivationPolicy::accessory);
    };
    prefs.reload();
    // Also proves that the checks inside the callback ran at all.
    EXPECT_EQ(calls, 1);  // synchronously, once per reload
    // Nothing in the store changed, yet the callback runs again: it reports each reload, unlike
    // the policy, which is set only on a difference.
    prefs.reload();
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace lv::test
