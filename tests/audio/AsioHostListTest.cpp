// The driver list and loading by name: names as a 32-byte text holds them, the first of
// equal names, the fallback to the previous driver, and a list read again while a driver
// is current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsioDriverList.h"
#include "SteppingDriverCatalog.h"

namespace zelvo::test {
namespace {

using Entry = SteppingDriverCatalog::Entry;

std::vector<std::string> ListedNames(const AsioDriverList& list) {
    std::vector<std::string> names;
    std::string text;
    for (int i = 0; i < list.GetDriverCount(); ++i) {
        EXPECT_EQ(list.GetDriverName(i, text), kAsioOk);
        names.push_back(text);
    }
    return names;
}

// A name of 31 bytes is listed and matched whole; one of 32 or more is listed as its first
// 28 bytes and "...", and only that cut text loads it.
TEST(AsioDriverListTest, NamesAreListedAndMatchedAsA32ByteTextHoldsThem) {
    const std::string eAcute = "\xC3\xA9";  // two bytes
    struct Case {
        std::string name;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"JACK: Zelvo2", "JACK: Zelvo2"},
        {std::string(31, 'a'), std::string(31, 'a')},
        {std::string(32, 'b'), std::string(28, 'b') + "..."},
        {std::string(40, 'c'), std::string(28, 'c') + "..."},
        // A character of two bytes across byte 28 is left out whole.
        {std::string(27, 'd') + eAcute + "xyz", std::string(27, 'd') + "..."},
        {std::string(26, 'e') + eAcute + "xyzw", std::string(26, 'e') + eAcute + "..."},
        {std::string(300, 'f'), std::string(28, 'f') + "..."},
    };
    SteppingDriverCatalog catalog;
    for (const Case& c : cases) catalog.entries.push_back(Entry{c.name});
    AsioDrivers drivers(catalog);
    ASSERT_EQ(drivers.GetDriverCount(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string& listed = cases[i].listed;
        EXPECT_EQ(ListedNames(drivers)[i], listed);
        EXPECT_EQ(CutDriverName(cases[i].name), listed);
        EXPECT_LE(listed.size(), 31u);
        if (listed.empty()) continue;
        EXPECT_TRUE(drivers.LoadDriver(listed));
        EXPECT_EQ(drivers.CurrentIndex(), static_cast<int>(i));
        std::string current;
        EXPECT_TRUE(drivers.GetCurrentDriverName(current));
        EXPECT_EQ(current, listed);
        if (listed != cases[i].name) {
            EXPECT_FALSE(drivers.LoadDriver(cases[i].name)) << "the whole name";
        }
    }
    // A name is kept to 127 bytes; a text as large as that shows them all.
    std::string text;
    EXPECT_EQ(drivers.GetDriverName(static_cast<int>(cases.size()) - 1, text, 200), kAsioOk);
    EXPECT_EQ(text, std::string(127, 'f'));
    EXPECT_EQ(drivers.GetDriverName(static_cast<int>(cases.size()), text), kAsioNoSuchDriver);
    EXPECT_EQ(text, "");
    EXPECT_EQ(drivers.GetDriverName(-1, text), kAsioNoSuchDriver);
}

TEST(AsioDriverListTest, TwoDriversWithTheSameCutNameAlwaysLoadTheFirst) {
    SteppingDriverCatalog catalog;
    const std::string shared = std::string(28, 'x');
    catalog.entries = {Entry{"Other"}, Entry{shared + "-one"}, Entry{shared + "-two"}};
    AsioDrivers drivers(catalog);
    EXPECT_EQ(ListedNames(drivers), (std::vector<std::string>{"Other", shared + "...", shared + "..."}));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(drivers.LoadDriver(shared + "..."));
        EXPECT_EQ(drivers.CurrentIndex(), 1);
    }
    EXPECT_EQ(catalog.log, (std::vector<std::string>{shared + "-one: opened", shared + "-one: released",
                                                     shared + "-one: opened"}));
}

TEST(AsioDriverListTest, OpeningAndClosingEntriesByIndex) {
    SteppingDriverCatalog catalog;
    catalog.entries = {Entry{"A"}, Entry{"Refuses", {}, {}, false}};
    AsioDriverList list(catalog);
    AsioDriver* out = nullptr;
    EXPECT_EQ(list.OpenDriver(2, out), kAsioNoSuchDriver);
    EXPECT_EQ(list.OpenDriver(1, out), kAsioFailed);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(list.OpenDriver(0, out), kAsioOk);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(list.OpenDriver(0, out), kAsioAlreadyOpen);
    EXPECT_EQ(list.CloseDriver(0), kAsioOk);
    EXPECT_EQ(list.CloseDriver(0), kAsioOk);  // closed already: nothing happens
    EXPECT_EQ(list.CloseDriver(7), kAsioOk);
    EXPECT_EQ(list.OpenDriver(0, out), kAsioOk);
}

// Loading by name: a driver that does not open brings back the one current before it
// (unless it was that very one); an unknown name changes nothing.
TEST(AsioDriverListTest, LoadingFallsBackToThePreviousDriverAndAnUnknownNameChangesNothing) {
    struct Case {
        const char* what;
        const char* before;  // loaded first; "" for none
        const char* load;
        bool loaded;
        int current;  // index afterwards
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"a driver that opens", "A", "B", true, 1, {"A: opened", "A: released", "B: opened"}},
        {"back to the previous one",
         "A",
         "Refuses",
         false,
         0,
         {"A: opened", "A: released", "Refuses: opened", "A: opened"}},
        {"no previous one", "", "Refuses", false, -1, {"Refuses: opened"}},
        {"an unknown name", "A", "Nobody", false, 0, {"A: opened"}},
        {"names are compared with their case", "A", "a", false, 0, {"A: opened"}},
        {"the same again", "A", "A", true, 0, {"A: opened", "A: released", "A: opened"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteppingDriverCatalog catalog;
        catalog.entries = {Entry{"A"}, Entry{"B"}, Entry{"Refuses", {}, {}, false}};
        AsioDrivers drivers(catalog);
        if (*c.before != '\0') {
            ASSERT_TRUE(drivers.LoadDriver(c.before));
        }
        AsioDriver* before = drivers.CurrentDriver();
        EXPECT_EQ(drivers.LoadDriver(c.load), c.loaded);
        EXPECT_EQ(drivers.CurrentIndex(), c.current);
        EXPECT_EQ(drivers.CurrentDriver() != nullptr, c.current >= 0);
        EXPECT_EQ(catalog.log, c.log);
        if (std::string(c.what) == "an unknown name") {
            EXPECT_EQ(drivers.CurrentDriver(), before);
        }
    }
}

TEST(AsioDriverListTest, RemovingTheCurrentDriverReleasesIt) {
    SteppingDriverCatalog catalog;
    catalog.entries = {Entry{"A"}};
    AsioDrivers drivers(catalog);
    std::string name;
    EXPECT_FALSE(drivers.GetCurrentDriverName(name));
    drivers.RemoveCurrentDriver();  // none: harmless
    ASSERT_TRUE(drivers.LoadDriver("A"));
    drivers.RemoveCurrentDriver();
    EXPECT_EQ(drivers.CurrentIndex(), -1);
    EXPECT_EQ(drivers.CurrentDriver(), nullptr);
    EXPECT_FALSE(drivers.GetCurrentDriverName(name));
    EXPECT_EQ(name, "");
    EXPECT_EQ(catalog.log, (std::vector<std::string>{"A: opened", "A: released"}));
}

// Devices come and go while a driver runs: the list read again keeps that driver open and
// current, at its new place or, gone from the system, at the end.
TEST(AsioDriverListTest, AListReadAgainKeepsTheCurrentDriver) {
    struct Case {
        const char* what;
        std::vector<std::string> after;
        std::vector<std::string> listed;
        int current;
    };
    const std::vector<Case> cases = {
        {"another comes first", {"New", "A", "B"}, {"New", "A", "B"}, 1},
        {"it is gone", {"B"}, {"B", "A"}, 1},
        {"nothing changed", {"A", "B"}, {"A", "B"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteppingDriverCatalog catalog;
        catalog.entries = {Entry{"A"}, Entry{"B"}};
        AsioDrivers drivers(catalog);
        ASSERT_TRUE(drivers.LoadDriver("A"));
        AsioDriver* running = drivers.CurrentDriver();
        catalog.entries.clear();
        for (const std::string& n : c.after) catalog.entries.push_back(Entry{n});
        drivers.Refresh();
        EXPECT_EQ(ListedNames(drivers), c.listed);
        EXPECT_EQ(drivers.CurrentIndex(), c.current);
        EXPECT_EQ(drivers.CurrentDriver(), running);
        EXPECT_EQ(catalog.Opened(), 1);
        // Loading another lets it go; the others open from their new places.
        ASSERT_TRUE(drivers.LoadDriver("B"));
        EXPECT_EQ(catalog.log.back(), "B: opened");
    }
}

}  // namespace
}  // namespace zelvo::test
