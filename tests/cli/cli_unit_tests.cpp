// The pieces of tarvo-cli that decide without running a command: how a
// command line is read, which entry names an operand matches, and how text
// from an archive is defused for the terminal.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_table.h"
#include "entry_selection.h"
#include "options.h"
#include "terminal_text.h"

namespace {

struct PatternCase {
    const char* pattern;
    const char* path;
    bool matches;
};

TEST(EntryPattern, MatchesTheFullPathAsUnzipDoes) {
    const PatternCase cases[] = {
        {"docs/*.txt", "docs/a.txt", true},
        {"docs/*.txt", "docs/sub/a.txt", true},  // "*" crosses "/"
        {"docs/*.txt", "other/docs/a.txt", false},  // anchored at the start
        {"*.txt", "docs/a.txt", true},
        {"*.txt", "docs/a.txt.bak", false},  // anchored at the end
        {"*.TXT", "docs/a.txt", false},  // case counts
        {"README", "README", true},
        {"README", "docs/README", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", "\xc3\xa9.txt", true},  // "?" is one character, not one byte
        {"[ab].txt", "b.txt", true},
        {"[ab].txt", "c.txt", false},
        {"[a-c]*", "b/x", true},
        {"[!a-c]*", "b/x", false},
        {"[^a-c]*", "d/x", true},
        {"[]x].txt", "].txt", true},  // "]" first stands for itself
        {"[*].txt", "*.txt", true},
        {"file[1].txt", "file1.txt", true},
        {"file[1.txt", "file[1.txt", true},  // an unclosed "[" is a character
        {"\\*.txt", "*.txt", true},
        {"\\*.txt", "a.txt", false},
        {"a*b*c", "aXbYbZc", true},  // backtracking over several stars
        {"a*b*c", "aXbYbZ", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"**/x", "a/b/x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::MatchesEntryPattern(c.path, c.pattern), c.matches) << c.pattern << " on " << c.path;
}

TEST(EntrySelection, OperandsNameEntriesByPathOrPattern) {
    engine::TZipFile zip;
    for (const char* name : {"docs\\a.txt", "docs\\b.txt", "a[1].txt", "docs\\a.txt", "a1.txt", "README"}) {
        auto entry = std::make_unique<engine::TZipEntry>();
        engine::SetEntryName(*entry, name);
        zip.Catalogue.Append(std::move(entry));
    }
    const struct {
        std::vector<std::string> operands;
        std::vector<std::size_t> indices;
        std::vector<std::string> unmatched;
    } cases[] = {
        {{"docs/a.txt"}, {0, 3}, {}},                     // a name stored twice names both
        {{"README", "docs/a.txt"}, {0, 3, 5}, {}},        // catalogue order, not the operands'
        {{"docs/a.txt", "docs/*.txt"}, {0, 1, 3}, {}},    // an entry once, both operands used
        {{"a[1].txt"}, {2, 4}, {}},                       // a pattern that also spells a name
        {{"readme", "docs/c.txt", "*.md"}, {}, {"readme", "docs/c.txt", "*.md"}},
        {{"README", "README"}, {5}, {}},                  // repeated operands are each used
        {{}, {0, 1, 2, 3, 4, 5}, {}},
    };
    for (const auto& c : cases) {
        const cli::Selection selection = cli::SelectEntries(zip, c.operands, std::nullopt);
        EXPECT_EQ(selection.indices, c.indices) << testing::PrintToString(c.operands);
        EXPECT_EQ(selection.unmatched, c.unmatched) << testing::PrintToString(c.operands);
    }
    const cli::Selection masked = cli::SelectEntries(zip, {"docs/a.txt", "README"}, std::string("*.TXT"));
    EXPECT_EQ(masked.indices, (std::vector<std::size_t>{0, 3}));
    EXPECT_TRUE(masked.unmatched.empty());
}

// Parses a command line given as words after the program name.
struct Parsed {
    std::optional<cli::Options> options;
    std::string error;
};
Parsed Parse(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    Parsed parsed;
    std::string command;
    parsed.options = cli::ParseOptions(static_cast<int>(argv.size()), argv.data(), parsed.error, command);
    return parsed;
}

TEST(CommandLine, OptionsGoAnywhereAndMeanWhatTheCommandTakes) {
    auto p = Parse({"--yes", "extract", "-p", "a.zip", "--to=out", "docs/*", "--overwrite", "newer", "-qp"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->command, "extract");
    EXPECT_EQ(p.options->operands, (std::vector<std::string>{"a.zip", "docs/*"}));
    EXPECT_EQ(p.options->Value("to"), "out");
    EXPECT_EQ(p.options->Value("overwrite"), "newer");
    EXPECT_TRUE(p.options->Has("stdout"));
    EXPECT_TRUE(p.options->Has("quiet"));
    EXPECT_TRUE(p.options->Has("yes"));

    // zip's level digits, and "--" before an operand that looks like an option.
    p = Parse({"add", "x.zip", "f", "-9", "--", "-odd-name"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->Value("level"), "9");
    EXPECT_EQ(p.options->operands, (std::vector<std::string>{"x.zip", "f", "-odd-name"}));

    // A value that looks like an option is still the value.
    p = Parse({"comment", "a.zip", "--set", "--clear"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->Value("set"), "--clear");
    EXPECT_FALSE(p.options->Has("clear"));

    // A repeatable option with a value: a letter takes the rest of its word or
    // the next one, also ahead of the command word.
    p = Parse({"-x", "*.o", "add", "x.zip", "-x", "build/*", "f", "--exclude=*.tmp", "-qxc*"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->command, "add");
    EXPECT_EQ(p.options->operands, (std::vector<std::string>{"x.zip", "f"}));
    EXPECT_EQ(p.options->Values("exclude"), (std::vector<std::string>{"*.o", "build/*", "*.tmp", "c*"}));
    EXPECT_TRUE(p.options->Has("quiet"));

    // A digit is a level where the command takes one; list's -1 is the names alone.
    p = Parse({"list", "-1", "a.zip"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_TRUE(p.options->Has("names-only"));
    EXPECT_FALSE(p.options->Value("level"));

    p = Parse({"extract", "--help"});
    ASSERT_TRUE(p.options);
    EXPECT_TRUE(p.options->help);
    p = Parse({"--version"});
    ASSERT_TRUE(p.options);
    EXPECT_TRUE(p.options->version);
}

TEST(CommandLine, WhatACommandDoesNotTakeIsAnError) {
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"add", "x.zip", "f", "--bogus"}, "unknown option --bogus"},
        {{"list", "--recurse", "a.zip"}, "list does not take --recurse"},
        {{"span", "a:X.ZIP", "f", "-p"}, "span does not take -p"},
        {{"list", "a.zip", "-9"}, "unknown option -9"},
        {{"extract", "a.zip", "-1"}, "extract does not take -1"},
        {{"add", "x.zip", "f", "-x"}, "-x needs a value"},
        {{"extract", "a.zip", "--to"}, "--to needs a value"},
        {{"add", "x.zip", "f", "--recurse=yes"}, "--recurse takes no value"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"test"}, "test needs an ARCHIVE"},
        {{"add", "x.zip"}, "add needs ARCHIVE PATH..."},
        {{"list", "a.zip", "b.zip"}, "too many operands for list: \"b.zip\""},
        {{"test", "a.zip", "-q", "-v"}, "-q and -v exclude each other"},
        {{"test", "a.zip", "--password", "x", "--password-fd", "0"},
         "--password, --password-file and --password-fd exclude each other"},
    };
    for (const auto& c : cases) {
        auto p = Parse(c.words);
        EXPECT_FALSE(p.options) << c.words[0];
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(CommandLine, EveryOptionACommandNamesIsKnown) {
    // A command that named an option the catalogue lacks could never be given it.
    for (const auto& command : cli::Commands())
        for (auto name : command.options) EXPECT_NE(cli::FindOption(name), nullptr) << command.name << " " << name;
}

TEST(TerminalText, ControlCharactersFromAnArchiveAreShownEscaped) {
    const struct {
        const char* in;
        bool multiLine;
        const char* out;
    } cases[] = {
        {"plain \xc3\xa9t\xc3\xa9", true, "plain \xc3\xa9t\xc3\xa9"},
        {"title \x1b]0;pwned\x07 end", true, "title \\x1b]0;pwned\\x07 end"},
        {"clear \x1b[2J", true, "clear \\x1b[2J"},
        {"c1 \xc2\x9b" "2J", true, "c1 \\u009b2J"},  // CSI in its 8-bit form
        {"bad \xff\xc3 utf", true, "bad \\xff\\xc3 utf"},
        {"del \x7f", true, "del \\x7f"},
        {"two\r\nlines\n\tok", true, "two\nlines\n\tok"},
        {"lone\rreturn", true, "lone\\x0dreturn"},
        {"one\nline\t", false, "one\\x0aline\\x09"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::Printable(c.in, c.multiLine), c.out) << c.in;
}

// Terminal columns, not characters: a Japanese character takes two, a
// combining accent none; the end of a text is cut at whole characters.
TEST(TerminalText, WidthsAreCountedInColumns) {
    const struct {
        const char* text;
        std::size_t columns;
        std::size_t tailOf;   // TailColumns(text, tailOf) ...
        const char* tail;     // ... gives this
    } cases[] = {
        {"plain", 5, 3, "ain"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 10, 5, ".txt"},  // 日本語.txt: 語 would make 6
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 10, 6, "\xE8\xAA\x9E.txt"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6, 5, "\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"e\xCC\x81t\xC3\xA9", 3, 2, "t\xC3\xA9"},  // é as e and a combining accent
        {"a\xE6\x97\xA5", 3, 1, ""},
        {"bad\xFF", 4, 2, "d\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::TextColumns(c.text), c.columns) << c.text;
        EXPECT_EQ(cli::TailColumns(c.text, c.tailOf), c.tail) << c.text;
        EXPECT_LE(cli::TextColumns(cli::TailColumns(c.text, c.tailOf)), c.tailOf) << c.text;
    }
}

}  // namespace
