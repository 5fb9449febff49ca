/*
 * Checks how the simulated desktop keeps its defaults: values written through platform::defaults()
 * are read back in the same session and again after a relaunch. The fixture owns one temporary
 * folder, and each reopen() replaces the session while the folder stays, so whatever a test finds
 * afterwards must have come from disk. Reads go through two routes: object() searches the layered
 * domains, while storedDefault() shows just what the app's own domain holds. Comparing the two
 * tells a persisted value from one that is merely visible through the global domain or
 * registration.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Support/SimTest.hpp"
#include "Support/TemporaryFolder.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using platform::PropertyValue;

// The session keeps its defaults in a fresh folder; reopen() starts a new session on it, as a
// relaunch of the program would.
class SimDefaultsTest : public SimTest {
protected:
    // Members are initialised before this body runs, so folder already refers to the temporary
    // path when the first session opens on it.
    SimDefaultsTest() { reopen(); }

    void reopen() {
        // The old session is destroyed before its successor is built, so two sessions never share
        // the folder.
        desktop.reset();
        sim::SimDesktop::Options options;
        options.defaultsFolder = folder;
        desktop = std::make_unique<sim::SimDesktop>(options);
        desktop->addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desktop->install();
    }
    // Looked up afresh at each call, so no test keeps a reference to a session that reopen() has
    // destroyed.
    platform::Defaults& defaults() { return platform::defaults(); }

    // Must stay declared above folder, which is a reference bound to this object's path; members
    // are initialised in declaration order.
    const TemporaryFolder temporary{"lvdefaults-test"};
    const fs::path& folder = temporary.path();
};

TEST_F(SimDefaultsTest, WrittenValuesSurviveANewSession) {
    const std::vector<std::pair<std::string, PropertyValue>> values = {
        {"enabled", false},
        {"count", 3},
        {"soundVolume", 0.25},
        {"whole", 1.0},  // stays a real number, not an integer
        {"appLanguage", "ko"},
        {"greeting", "안녕 \"quoted\"\n"},
        {"excludedAppBundleIDs", PropertyValue::Array{"com.example.a", "com.example.b"}},
        {"nested", PropertyValue::Dictionary{{"a", PropertyValue::Array{1, "x", false}}}},
        {"empty", PropertyValue::Array{}},
    };
    for (const auto& [key, value] : values)
        defaults().set(key, value);
    // Written first, then removed, so the check after the relaunch covers a deletion and not just
    // a key that was never there.
    defaults().set("removed", true);
    defaults().removeObject("removed");

    reopen();
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        EXPECT_EQ(defaults().object(key), value);
        EXPECT_EQ(sim().storedDefault(key), value);
    }
    EXPECT_EQ(defaults().object("removed"), std::nullopt);
}

TEST_F(SimDefaultsTest, RegistrationIsNeverPersisted) {
    defaults().registerDefaults({{"enabled", true}, {"appLanguage", "en"}});
    defaults().set("feedback", false);  // a write saves the domain; registration must stay out
    EXPECT_EQ(defaults().object("enabled"), PropertyValue(true));
    EXPECT_EQ(sim().storedDefault("enabled"), std::nullopt);

    // Registered values belong to the session that registered them, so the new one sees neither
    // "enabled" nor "appLanguage" until they are registered again.
    reopen();
    EXPECT_EQ(defaults().object("enabled"), std::nullopt);
    EXPECT_EQ(defaults().object("appLanguage"), std::nullopt);
    EXPECT_EQ(defaults().object("feedback"), PropertyValue(false));
}

TEST_F(SimDefaultsTest, DomainsAreSearchedAppThenGlobalThenRegistration) {
    const std::string key = "com.apple.swipescrolldirection";
    defaults().registerDefaults({{key, "registered"}});
    EXPECT_EQ(defaults().object(key), PropertyValue("registered"));

    sim().setGlobalDefault(key, "global");
    EXPECT_EQ(defaults().object(key), PropertyValue("global"));

    defaults().set(key, "app");
    EXPECT_EQ(defaults().object(key), PropertyValue("app"));
    EXPECT_EQ(defaults().globalObject(key), PropertyValue("global"));  // the write stays local

    // Removing the app's value uncovers the next layer: the key reads "global" again, not
    // "registered".
    defaults().removeObject(key);
    EXPECT_EQ(defaults().object(key), PropertyValue("global"));
    EXPECT_EQ(defaults().globalObject("enabled"), std::nullopt);

    reopen();  // the global domain is stored too
    EXPECT_EQ(defaults().globalObject(key), PropertyValue("global"));
    EXPECT_EQ(defaults().object(key), PropertyValue("global"));
    EXPECT_EQ(sim().storedDefault(key), std::nullopt);
}

TEST_F(SimDefaultsTest, EveryWriteNotifiesObserversAfterTheValueIsStored) {
    std::vector<std::optional<PropertyValue>> seen;
    const int token =
        defaults().addChangeObserver([&] { seen.push_back(defaults().object("enabled")); });
    defaults().set("enabled", false);
    defaults().removeObject("enabled");
    defaults().registerDefaults({{"enabled", true}});  // registration is no write
    EXPECT_EQ(seen,
              (std::vector<std::optional<PropertyValue>>{PropertyValue(false), std::nullopt}));
    defaults().removeChangeObserver(token);
    defaults().set("enabled", true);
    EXPECT_EQ(seen.size(), 2u);
}

// One stored value and what each of the four typed reads must return for it. nullopt means that
// the read finds no value of its kind.
struct TypedCase {
    PropertyValue value;
    bool asBool;
    double asDouble;
    std::optional<std::string> asString;
    std::optional<std::vector<std::string>> asStringArray;
};

TEST_F(SimDefaultsTest, TypedReadsFollowThePlatformsConversions) {
    using Strings = std::vector<std::string>;
    // Text and numbers convert by different rules: the number 0.5 is true, but the text "0.75" is
    // false although its double is 0.75, and "-2.5" is true. Scalars have a string form, so true
    // reads as "1". An array reads as strings only if every element is already text: {"a", 1}
    // gives nullopt, while an empty array gives an empty list.
    const TypedCase cases[] = {
        {true, true, 1, "1", std::nullopt},
        {false, false, 0, "0", std::nullopt},
        {0, false, 0, "0", std::nullopt},
        {2, true, 2, "2", std::nullopt},
        {-1, true, -1, "-1", std::nullopt},
        {0.0, false, 0, "0", std::nullopt},
        {0.5, true, 0.5, "0.5", std::nullopt},
        {0.1, true, 0.1, "0.1", std::nullopt},
        {"YES", true, 0, "YES", std::nullopt},
        {"yes", true, 0, "yes", std::nullopt},
        {"true", true, 0, "true", std::nullopt},
        {"TRUE", true, 0, "TRUE", std::nullopt},
        {"NO", false, 0, "NO", std::nullopt},
        {"false", false, 0, "false", std::nullopt},
        {"1", true, 1, "1", std::nullopt},
        {"0", false, 0, "0", std::nullopt},
        {"0.75", false, 0.75, "0.75", std::nullopt},
        {"-2.5", true, -2.5, "-2.5", std::nullopt},
        {"junk", false, 0, "junk", std::nullopt},
        {"", false, 0, "", std::nullopt},
        {PropertyValue::Array{"a", "b"}, false, 0, std::nullopt, Strings{"a", "b"}},
        {PropertyValue::Array{}, false, 0, std::nullopt, Strings{}},
        {PropertyValue::Array{"a", 1}, false, 0, std::nullopt, std::nullopt},
        {PropertyValue::Array{"a", PropertyValue::Array{"b"}}, false, 0, std::nullopt,
         std::nullopt},
        {PropertyValue::Dictionary{{"a", "b"}}, false, 0, std::nullopt, std::nullopt},
    };
    int i = 0;
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        // Every case overwrites the same key, so a typed read must follow the latest value and its
        // type, with nothing left over from the case before.
        defaults().set("key", c.value);
        EXPECT_EQ(defaults().boolForKey("key"), c.asBool);
        EXPECT_DOUBLE_EQ(defaults().doubleForKey("key"), c.asDouble);
        EXPECT_EQ(defaults().stringForKey("key"), c.asString);
        EXPECT_EQ(defaults().stringArrayForKey("key"), c.asStringArray);
    }

    // An absent key reads as false, zero and nothing.
    EXPECT_FALSE(defaults().boolForKey("absent"));
    EXPECT_EQ(defaults().doubleForKey("absent"), 0);
    EXPECT_EQ(defaults().stringForKey("absent"), std::nullopt);
    EXPECT_EQ(defaults().stringArrayForKey("absent"), std::nullopt);
}

TEST_F(SimDefaultsTest, UnreadableFilesStartEmptyAndAreReplacedByTheNextWrite) {
    // Each domain has its own file. This one is not JSON at all; the next is valid JSON but an
    // array where keyed values are needed. Both streams are temporaries, closed at the end of
    // their statement, so the text is on disk before reopen() reads it.
    std::ofstream(folder / "com.lumivane.app.json") << "{ not json";
    std::ofstream(folder / "NSGlobalDomain.json") << "[1, 2]";
    reopen();
    EXPECT_EQ(defaults().object("enabled"), std::nullopt);
    defaults().set("enabled", false);
    // The second relaunch shows that the write left a readable file behind, not just a value in
    // memory.
    reopen();
    EXPECT_EQ(defaults().object("enabled"), PropertyValue(false));
}

TEST_F(SimDefaultsTest, TextThatIsNotUtf8NeverThrowsOrLosesTheOtherValues) {
    defaults().set("enabled", false);
    // The bytes ff and fe cannot occur anywhere in UTF-8, so this text has no exact form in a JSON
    // file.
    const std::string bad = "bundle\xff\xfe";
    EXPECT_NO_THROW(defaults().set("odd", bad));
    EXPECT_EQ(defaults().stringForKey("odd"), bad);  // in memory, as written
    reopen();
    EXPECT_EQ(defaults().object("enabled"), PropertyValue(false));
    // Only presence is checked after the relaunch, since the stored text may differ from the bytes
    // written.
    EXPECT_TRUE(defaults().stringForKey("odd").has_value());
}

}  // namespace
}  // namespace lv::test
