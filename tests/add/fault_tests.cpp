// Disk full and failed reads at every write and read of an add and of a
// compaction: until the final copy the archive is only read, and no temporary
// file survives a handled failure.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "add_fixture.h"
#include "platform/msgbox.h"

namespace addtest {
namespace {

struct Snapshot {
    std::vector<std::string> names;
    std::vector<std::uint32_t> offsets;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(engine::TZipFile& zip) {
    Snapshot s;
    for (std::size_t i = 0; i < zip.Count(); ++i) {
        s.names.push_back(zip.EntryName(i));
        s.offsets.push_back(zip.Catalogue[i].Central.localHeaderOffset);
    }
    return s;
}

class FaultTest : public AddFixture {
protected:
    // Records every box instead of the scripted user.
    void CollectBoxes() {
        previous_ = platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override {
        if (previous_) platform::SetMessageBoxHook(previous_);
        AddFixture::TearDown();
    }

    // Runs `operation` with the fault armed at n = 1, 2, ... until it succeeds.
    // Each failure must leave the archive's bytes and the catalogue as they
    // were; a failed final copy must leave the whole new archive in the file
    // its message names, and nothing else.
    struct SweepOptions {
        std::size_t expectedCount;
        std::string password;
        // Runs before the catalogue is noted (a deletion ahead of a compaction).
        std::function<void(engine::TZipFile&)> prepare;
    };
    void Sweep(const std::string& archive, const std::function<void(int)>& arm,
               const std::function<bool(engine::TZipFile&)>& operation, const SweepOptions& o) {
        const std::size_t expectedCount = o.expectedCount;
        const std::string& password = o.password;
        const std::string before = ReadBytes(archive);
        int failures = 0;
        for (int n = 1; n < 400; ++n) {
            SCOPED_TRACE("fault at " + std::to_string(n));
            engine::TZipFile zip;
            ASSERT_TRUE(zip.Open(archive));
            if (o.prepare) o.prepare(zip);
            const Snapshot was = Take(zip);
            boxes_.clear();
            arm(n);
            bool ok = operation(zip);
            platform::faults::Reset();
            if (ok) {
                zip.Close();
                EXPECT_EQ(PythonMembers(archive, password).size(), expectedCount);
                EXPECT_TRUE(Leftovers().empty());
                return;
            }
            ++failures;
            EXPECT_FALSE(boxes_.empty());
            EXPECT_EQ(Take(zip), was);
            zip.NeedsRewrite = false;  // no second attempt on close
            zip.Close();
            EXPECT_EQ(ReadBytes(archive), before);
            auto left = Leftovers();
            const std::string named = "Error copying to target !\r\nfile is in : \"";
            if (!boxes_.empty() && boxes_.back().rfind(named, 0) == 0) {
                std::string kept = boxes_.back().substr(named.size());
                kept.pop_back();
                ASSERT_EQ(left, std::vector<std::string>{kept});
                EXPECT_EQ(PythonMembers(kept, password).size(), expectedCount);
                fs::remove(kept);
            } else {
                EXPECT_TRUE(left.empty()) << left.front();
            }
        }
        ADD_FAILURE() << "the operation never succeeded";
    }

    std::string Prepared() {
        return MakeArchive("f.zip", {File("one.txt", TextOf(50000, 1)), File("two.bin", NoiseOf(9000, 2)),
                                     File("three.txt", TextOf(70000, 3))});
    }

    platform::MessageBoxHook previous_;
    std::vector<std::string> boxes_;
};

TEST_F(FaultTest, AddSurvivesAShortWriteAnywhere) {
    std::string archive = Prepared();
    std::string a = File("new/one.txt", TextOf(90000, 9));
    std::string b = File("new/extra.txt", TextOf(20000, 8));
    CollectBoxes();
    for (std::string password : {"", "pw"}) {
        SCOPED_TRACE("password '" + password + "'");
        for (long bytes : {0L, 1L}) {
            Sweep(archive, [bytes](int n) { platform::faults::ShortWriteAt(n, bytes); },
                  [&](engine::TZipFile& zip) {
                      engine::FileList list{{a, 0}, {b, 0}};
                      return zip.AddFiles(list, false, false, true, false, false, false, password);
                  },
                  {4, password, {}});
        }
        archive = Prepared();
    }
}

TEST_F(FaultTest, AddSurvivesAFailedArchiveRead) {
    std::string archive = Prepared();
    std::string a = File("new/two.bin", NoiseOf(20000, 5));
    CollectBoxes();
    const std::string before = ReadBytes(archive);
    for (int n = 1; n < 200; ++n) {
        SCOPED_TRACE(n);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        engine::FileList list{{a, 0}};
        platform::faults::FailReadAt(n);
        bool ok = zip.AddFiles(list, false, false, true, false, false, false, "");
        platform::faults::Reset();
        zip.Close();
        if (ok && list.size() == 1) {
            EXPECT_EQ(PythonMembers(archive).size(), 3u);
            break;
        }
        // A failed read of the source drops only the new file; any other leaves everything.
        if (!ok) {
            EXPECT_EQ(ReadBytes(archive), before);
        } else {
            EXPECT_EQ(PythonMembers(archive).size(), 3u);
        }
        WriteBytes(archive, before);
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(FaultTest, CompactionSurvivesAShortWriteOrFailedReadAnywhere) {
    std::string archive = Prepared();
    CollectBoxes();
    auto compact = [](engine::TZipFile& zip) { return zip.Compact(); };
    const SweepOptions options{2, "", [](engine::TZipFile& zip) { zip.DeleteEntry(0); }};
    Sweep(archive, [](int n) { platform::faults::ShortWriteAt(n, 7); }, compact, options);
    archive = Prepared();
    Sweep(archive, [](int n) { platform::faults::FailReadAt(n); }, compact, options);
}

// A temporary folder that fills up while a file is compressed into it (the
// library goes on writing block after block): one message, one failure.
TEST_F(FaultTest, AFullTemporaryFolderIsReportedOnce) {
    std::string archive = Prepared();
    std::string big = File("new/big.bin", NoiseOf(1 << 20, 3));
    CollectBoxes();
    int reachedTheLibrary = 0;
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("writes fail from the " + std::to_string(n) + "th on");
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        boxes_.clear();
        engine::FileList list{{big, 0}};
        platform::faults::FailWritesFrom(n);
        EXPECT_FALSE(zip.AddFiles(list, false, false, true, false, false, false, "pw"));
        platform::faults::Reset();
        const auto shortWrites = std::count(boxes_.begin(), boxes_.end(), std::string("Temporary Disk full !"));
        EXPECT_LE(shortWrites, 1);
        EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), std::string("Disk error or Disk full !")), 1);
        if (shortWrites == 1) ++reachedTheLibrary;
    }
    EXPECT_GT(reachedTheLibrary, 0);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FaultTest, KilledAddLeavesTheArchiveIntact) {
    std::string archive = Prepared();
    const std::string before = ReadBytes(archive);
    std::string big = File("big.txt", TextOf(40u << 20, 11));
    const std::string tmp = Path("tmp");
    pid_t pid = 0;
    std::string env = "TMPDIR=" + tmp;
    std::vector<char*> args = {const_cast<char*>(TARVO_CLI_PATH), const_cast<char*>("add"),
                               const_cast<char*>(archive.c_str()), const_cast<char*>(big.c_str()), nullptr};
    std::vector<char*> envp = {const_cast<char*>(env.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&pid, TARVO_CLI_PATH, nullptr, nullptr, args.data(), envp.data()), 0);
    // Wait until the new archive is being written, then kill without warning.
    for (int i = 0; i < 2000 && Leftovers().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the add finished before it could be killed";
    EXPECT_EQ(ReadBytes(archive), before);
    EXPECT_EQ(RunProgram({"unzip", "-tq", archive}).status, 0);
    for (const auto& left : Leftovers()) fs::remove(left);
}

}  // namespace
}  // namespace addtest
