// The catalogue's look-ups by name and its removal of many entries: what they
// find, and that they follow every change of the entries.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalogue.h"

namespace {

std::unique_ptr<engine::TZipEntry> Named(const std::string& displayName) {
    auto entry = std::make_unique<engine::TZipEntry>();
    engine::SetEntryName(*entry, displayName);
    return entry;
}

engine::Catalogue CatalogueOf(const std::vector<std::string>& names) {
    engine::Catalogue catalogue;
    // Append takes over the entry, and its place in the list becomes its index, so the tests can
    // count indices from the order of the names.
    for (const auto& name : names) catalogue.Append(Named(name));
    return catalogue;
}

std::vector<std::string> NamesOf(const engine::Catalogue& catalogue) {
    std::vector<std::string> names;
    for (const auto& entry : catalogue) names.push_back(std::string(entry.DisplayName()));
    return names;
}

TEST(CatalogueNames, TheFirstEntryOfANameIsFound) {
    // Both "dir\" at 1 and "dir" at 5 answer to the key "dir", and the lower index wins. Keys are
    // whole names: "B" does not find "dir\b".
    const engine::Catalogue catalogue = CatalogueOf({"A.TXT", "dir\\", "a.txt", "A.TXT", "dir\\b", "dir"});
    const struct {
        const char* key;
        std::optional<std::size_t> index;
    } cases[] = {
        {"A.TXT", 0},          // the first of two
        {"a.txt", 2},          // case counts
        {"dir", 1},            // a directory entry stands for its name without the "\"
        {"dir\\b", 4},
        {"B", std::nullopt},
        {"", std::nullopt},
        {"dir\\", std::nullopt},  // keys come without the "\"
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue.FirstNamed(c.key), c.index) << c.key;
}

TEST(CatalogueNames, LookUpsFollowEveryChange) {
    engine::Catalogue catalogue = CatalogueOf({"a", "b", "a", "c"});
    // Looking up before the first change matters: anything the catalogue remembers from it would
    // show up as a stale index further down.
    ASSERT_EQ(catalogue.FirstNamed("a"), 0u);
    ASSERT_EQ(catalogue.StartingWith("c"), std::vector<std::size_t>{3});

    // Leaves b, a, c, so the second "a" is now the first of its name and "c" moves from 3 to 2.
    catalogue.Remove(0);
    EXPECT_EQ(catalogue.FirstNamed("a"), 1u);
    EXPECT_EQ(catalogue.FirstNamed("c"), 2u);
    EXPECT_EQ(catalogue.StartingWith("c"), std::vector<std::size_t>{2});

    catalogue.Append(Named("d"));
    EXPECT_EQ(catalogue.FirstNamed("d"), 3u);
    EXPECT_EQ(catalogue.StartingWith("d"), std::vector<std::size_t>{3});

    // Takes out b and a, leaving c and d at 0 and 1.
    catalogue.RemoveAll({0, 1});
    EXPECT_EQ(catalogue.FirstNamed("a"), std::nullopt);
    EXPECT_EQ(catalogue.FirstNamed("d"), 1u);
    EXPECT_TRUE(catalogue.StartingWith("a").empty());

    engine::Catalogue moved = std::move(catalogue);
    EXPECT_EQ(moved.FirstNamed("d"), 1u);
    // The catalogue moved from is asked on purpose: it must not answer with an index into entries
    // it no longer has.
    EXPECT_EQ(catalogue.FirstNamed("d"), std::nullopt);

    moved.Clear();
    EXPECT_EQ(moved.FirstNamed("c"), std::nullopt);
    // An empty prefix fits every name, so an empty result shows that no entry is left.
    EXPECT_TRUE(moved.StartingWith("").empty());
}

TEST(CatalogueNames, NamesBelowAPrefixComeCaseBlindInCatalogueOrder) {
    const engine::Catalogue catalogue =
        CatalogueOf({"Docs\\b.txt", "docs2\\x", "DOCS\\a.txt", "readme", "docs\\sub\\c", "doc"});
    // The prefix is compared as plain text, not by path parts: "docs" also finds "docs2\x", and
    // only the closing "\" limits it to the directory. Unlike FirstNamed, the search ignores case.
    const struct {
        const char* prefix;
        std::vector<std::size_t> found;
    } cases[] = {
        {"docs\\", {0, 2, 4}},
        {"DOCS\\SUB\\", {4}},
        {"docs", {0, 1, 2, 4}},
        {"doc", {0, 1, 2, 4, 5}},
        {"", {0, 1, 2, 3, 4, 5}},
        {"docs\\b.txt\\", {}},
        {"zzz", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue.StartingWith(c.prefix), c.found) << c.prefix;
}

TEST(CatalogueNames, RemovingManyKeepsTheOthersInOrder) {
    // The indices mean places before the call. Removing 4, 0 and 2 one after the other would take
    // "d" instead of "c", as the rest moves up each time, and a repeated 1 would take "c" along
    // with "b".
    const struct {
        std::vector<std::size_t> indices;
        std::vector<std::string> left;
    } cases[] = {
        {{}, {"a", "b", "c", "d", "e"}},
        {{4, 0, 2}, {"b", "d"}},          // any order
        {{1, 1, 3}, {"a", "c", "e"}},     // repeats
        {{0, 1, 2, 3, 4}, {}},
        {{2, 9}, {"a", "b", "d", "e"}},   // an index past the end names nothing
    };
    for (const auto& c : cases) {
        engine::Catalogue catalogue = CatalogueOf({"a", "b", "c", "d", "e"});
        catalogue.RemoveAll(c.indices);
        EXPECT_EQ(NamesOf(catalogue), c.left);
    }
}

}  // namespace
