// A kill -9 just before any change of the file system that a rewrite makes
// (every write, create, truncate, rename and delete) leaves the archive as it
// was or as the rewrite makes it, never between; and the next run removes the
// temporary files the killed one left. Where a rewrite makes many changes a
// spread of them is tried; TARVO_LONG_SWEEPS=1 tries every one, on larger
// archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "add_fixture.h"
#include "test_support/killed_run.h"

namespace addtest {
namespace {

using test_support::RunEnd;
using test_support::RunKilledAt;

// TARVO_LONG_SWEEPS=1: ten times the data, and every change a kill point.
int Scale() {
    const char* v = std::getenv("TARVO_LONG_SWEEPS");
    return v && *v && *v != '0' ? 10 : 1;
}

class KillSweepTest : public AddFixture {
protected:
    // Sources of about `size` bytes in folder `dir`, named entry-00000.txt and
    // up; every other one does not compress, so the data takes many writes.
    std::vector<std::string> Sources(const std::string& dir, std::size_t count, std::size_t size, unsigned seed) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/entry-%05zu.txt", dir.c_str(), i);
            const unsigned s = seed + static_cast<unsigned>(i);
            paths.push_back(File(name, i % 2 ? NoiseOf(size + i % 7, s) : TextOf(size + i % 7, s)));
        }
        return paths;
    }
    std::string Archive(const std::string& name, std::size_t count = 4, std::size_t size = 150000) {
        return MakeArchive(name, Sources("src-" + name, count, size * static_cast<std::size_t>(Scale()), 3));
    }

    // After a kill: what a later run finds beside the archive and in the
    // temporary folder is gone once it has run.
    void NextRunCleansUp(const std::string& archive) {
        if (Leftovers().empty()) return;
        RunProgram({Cli(), "list", archive});
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }

    // Runs `change` on the opened archive once to its end, then killed before
    // each of the chosen changes of the file system it makes.
    void Sweep(const std::string& archive, const std::function<bool(engine::TZipFile&)>& change) {
        const std::string before = ReadBytes(archive);
        RunResult sound = RunProgram({"unzip", "-tqq", archive});
        ASSERT_EQ(sound.status, 0) << sound.output;
        auto run = [&]() {
            engine::TZipFile zip;
            if (!zip.Open(archive)) return false;
            const bool ok = change(zip);
            zip.NeedsRewrite = zip.CentralDirty = false;  // no second attempt on close
            zip.Close();
            return ok;
        };
        long changes = 0;
        ASSERT_EQ(RunKilledAt(0, run, &changes), RunEnd::Finished);
        const std::string after = ReadBytes(archive);
        ASSERT_NE(after, before);
        RunResult rewritten = RunProgram({"unzip", "-tqq", archive});
        ASSERT_EQ(rewritten.status, 0) << rewritten.output;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        ASSERT_GT(changes, 1);

        for (int n : test_support::KillPoints(changes, 60, Scale() > 1)) {
            WriteBytes(archive, before);
            ASSERT_EQ(RunKilledAt(n, run), RunEnd::Killed) << "change " << n << " of " << changes;
            const std::string left = ReadBytes(archive);
            EXPECT_TRUE(left == before || left == after) << "killed before change " << n << ": " << left.size()
                                                         << " bytes, neither the old archive nor the new one";
            NextRunCleansUp(archive);
            if (HasFailure()) break;
        }
    }
};

TEST_F(KillSweepTest, AddAndReplace) {
    const std::string archive = Archive("add.zip");
    const std::string fresh = File("new/fresh.txt", TextOf(40000, 21));
    const std::string replacement = File("new/entry-00001.txt", NoiseOf(5000, 22));
    Sweep(archive, [&](engine::TZipFile& zip) {
        engine::FileList list{{fresh, 0}, {replacement, 0}};
        return zip.AddFiles(list, false, false, true, false, false, false, "");
    });
}

TEST_F(KillSweepTest, DeleteAndCompact) {
    Sweep(Archive("delete.zip"), [](engine::TZipFile& zip) {
        zip.DeleteEntry(1);
        return zip.Compact();
    });
}

TEST_F(KillSweepTest, ArchiveComment) {
    Sweep(Archive("comment.zip"), [](engine::TZipFile& zip) {
        zip.SetArchiveComment("a comment written by a rewrite");
        return zip.WriteCentralDirectory();
    });
}

// A directory of more than 32 KB, which an in-place write puts down in pieces.
TEST_F(KillSweepTest, EntryCommentOfALargeDirectory) {
    const std::string archive = Archive("entries.zip", 700 * static_cast<std::size_t>(Scale()), 20);
    {
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        ASSERT_GT(zip.EndRecord.centralDirectorySize, 32u * 1024);
    }
    Sweep(archive, [](engine::TZipFile& zip) {
        zip.SetEntryComment(0, "the first entry's new comment");
        return zip.WriteCentralDirectory();
    });
}

TEST_F(KillSweepTest, Sort) {
    const std::string archive =
        MakeArchive("sort.zip", {File("s/zeta.txt", TextOf(20000, 1)), File("s/alpha.txt", TextOf(20000, 2)),
                                 File("s/Mid.txt", TextOf(20000, 3))});
    Sweep(archive, [](engine::TZipFile& zip) { return zip.Sort(); });
}

TEST_F(KillSweepTest, Recompress) {
    Sweep(Archive("recompress.zip"), [](engine::TZipFile& zip) { return zip.Recompress("", "", 1); });
}

TEST_F(KillSweepTest, Rebuild) {
    // An entry comment lives only in the directory: the rebuilt one differs.
    const std::string archive = Archive("rebuild.zip");
    {
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        zip.SetEntryComment(2, "gone after a rebuild");
    }
    Sweep(archive, [](engine::TZipFile& zip) { return zip.Rebuild(); });
}

TEST_F(KillSweepTest, ReplaceEntry) {
    const std::string archive = Archive("replace.zip");
    const std::string source = MakeArchive("edited.zip", {File("e/edited.txt", TextOf(12000, 9))});
    Sweep(archive, [&](engine::TZipFile& zip) { return zip.ReplaceEntry(1, source); });
}

// An extraction over existing files, killed before any change it makes:
// every file is the old one or the whole new one, and the next extraction
// into that folder removes the new files the killed run left beside them.
TEST_F(KillSweepTest, OverwritingExtraction) {
    const std::vector<std::string> sources = Sources("x-src", 3, 150000 * static_cast<std::size_t>(Scale()), 5);
    const std::string archive = MakeArchive("extract.zip", sources);
    const std::string target = Path("x-out");
    std::vector<std::string> olds, news;
    for (const auto& source : sources) news.push_back(ReadBytes(source));
    auto fillTarget = [&]() {
        fs::remove_all(target);
        olds.clear();
        for (std::size_t i = 0; i < sources.size(); ++i) {
            olds.push_back("old " + std::to_string(i));
            WriteBytes(target + "/" + fs::path(sources[i]).filename().string(), olds.back());
        }
    };
    auto leftBehind = [&]() {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(target))
            if (e.path().filename().string().starts_with(".tarvo-")) found.push_back(e.path().string());
        return found;
    };
    auto run = [&]() {
        engine::TZipFile zip;
        if (!zip.Open(archive)) return false;
        zip.OverwriteMode = 0;
        std::string password;
        return zip.ExtractMatching(nullptr, target, "", "*.*", 1, password, 255);
    };
    fillTarget();
    long changes = 0;
    ASSERT_EQ(RunKilledAt(0, run, &changes), RunEnd::Finished);
    ASSERT_GT(changes, 1);
    for (int n : test_support::KillPoints(changes, 60, Scale() > 1)) {
        SCOPED_TRACE("killed before change " + std::to_string(n) + " of " + std::to_string(changes));
        fillTarget();
        ASSERT_EQ(RunKilledAt(n, run), RunEnd::Killed);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::string got = ReadBytes(target + "/" + fs::path(sources[i]).filename().string());
            EXPECT_TRUE(got == olds[i] || got == news[i]) << sources[i] << ": " << got.size() << " bytes";
        }
        if (leftBehind().empty()) continue;
        RunResult next = RunProgram({Cli(), "extract", archive, "--to", target, "--overwrite", "always", "-q"});
        EXPECT_EQ(next.status, 0) << next.output;
        EXPECT_EQ(leftBehind(), std::vector<std::string>{});
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace addtest
