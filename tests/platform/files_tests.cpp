#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/tempfile.h"
#include "test_support/host_files.h"
#include "test_support/scratch_dir.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    void TearDown() override { platform::faults::Reset(); }
    test_support::ScratchDir scratch_;
    const std::string dir_ = scratch_.path();
};

TEST_F(FilesTest, CreateWriteSeekReadRoundTrip) {
    std::string path = dir_ + "/a";
    HFILE f = _lcreat(path, 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_hwrite(f, "hello world", 11), 11);
    EXPECT_EQ(platform::FileLength(f), 11);
    EXPECT_EQ(_llseek(f, 6, FILE_BEGIN), 6);
    char buf[16] = {};
    EXPECT_EQ(_hread(f, buf, 16), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(_llseek(f, -5, FILE_END), 6);
    EXPECT_TRUE(platform::FlushFile(f));
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lclose(f), HFILE_ERROR) << "a closed handle is unknown";
    EXPECT_EQ(_hread(f, buf, 1), -1);

    EXPECT_TRUE(platform::RenameFile(path, dir_ + "/b"));
    EXPECT_FALSE(platform::FileExists(path));
    EXPECT_TRUE(platform::FileExists(dir_ + "/b"));
    EXPECT_TRUE(platform::DeleteFile(dir_ + "/b"));
    EXPECT_FALSE(platform::FileExists(dir_ + "/b"));
    EXPECT_EQ(_lopen(dir_ + "/b", OF_READ), HFILE_ERROR);
    EXPECT_TRUE(platform::DiskFreeBytes(dir_ + "/not/yet/there").has_value());
}

TEST_F(FilesTest, ReadOnlyCreationAttributeDropsWriteBits) {
    std::string path = dir_ + "/c";
    HFILE f = _lcreat(path, 1);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_hwrite(f, "x", 1), 1) << "the creating handle still writes";
    _lclose(f);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST_F(FilesTest, InjectedShortWriteAndFailedReads) {
    HFILE f = _lcreat(dir_ + "/a", 0);
    ASSERT_NE(f, HFILE_ERROR);
    platform::faults::ScopedFaults faults;
    platform::faults::ShortWriteAt(2, 3);
    EXPECT_EQ(_hwrite(f, "abcdef", 6), 6);
    EXPECT_EQ(_hwrite(f, "abcdef", 6), 3) << "the second write is short";
    EXPECT_EQ(_hwrite(f, "abcdef", 6), 6) << "only that one";
    EXPECT_EQ(platform::FileLength(f), 15);

    _llseek(f, 0, FILE_BEGIN);
    char buf[4];
    platform::faults::FailReadAt(1);
    EXPECT_EQ(_hread(f, buf, 4), -1);
    EXPECT_EQ(_hread(f, buf, 4), 4);
    platform::faults::FailReadsOn(f);
    EXPECT_EQ(_hread(f, buf, 4), -1);
    EXPECT_EQ(_hread(f, buf, 4), -1);
    platform::faults::FailAllWrites();
    EXPECT_EQ(_hwrite(f, "x", 1), 0);
    platform::faults::Reset();
    EXPECT_EQ(_hread(f, buf, 4), 4);
    _lclose(f);
}

// A medium of our own claims "m:" paths; the handles treat it like any file.
class MemoryMedium : public platform::FileProvider {
public:
    class File : public platform::FileBackend {
    public:
        explicit File(std::string& data) : data_(data) {}
        long Read(void* b, long n) override {
            long k = std::min<long>(n, static_cast<long>(data_.size()) - pos_);
            if (k < 0) k = 0;
            std::memcpy(b, data_.data() + pos_, static_cast<size_t>(k));
            pos_ += k;
            return k;
        }
        long Write(const void* b, long n) override {
            data_.replace(static_cast<size_t>(pos_), static_cast<size_t>(n), static_cast<const char*>(b), static_cast<size_t>(n));
            pos_ += n;
            return n;
        }
        long Seek(long o, int origin) override { return pos_ = (origin == FILE_END ? static_cast<long>(data_.size()) : origin == FILE_CURRENT ? pos_ : 0) + o; }
        long Size() override { return static_cast<long>(data_.size()); }
        bool Sync() override { return true; }
        bool Close() override { return true; }

    private:
        std::string& data_;
        long pos_ = 0;
    };
    bool Claims(const std::string& p) const override { return p.rfind("m:", 0) == 0; }
    std::unique_ptr<platform::FileBackend> Open(const std::string&, int) override { return std::make_unique<File>(data); }
    std::unique_ptr<platform::FileBackend> Create(const std::string&) override {
        data.clear();
        return std::make_unique<File>(data);
    }
    bool Delete(const std::string&) override { return deleted = true; }
    bool Rename(const std::string&, const std::string&) override { return true; }
    bool Exists(const std::string&) override { return !deleted; }
    std::optional<std::uint64_t> FreeSpace(const std::string&) override { return 1440 * 1024; }
    std::string data;
    bool deleted = false;
};

TEST(FileProviders, ClaimedPathsReachTheirMedium) {
    auto medium = std::make_shared<MemoryMedium>();
    platform::RegisterFileProvider(medium);
    std::size_t before = platform::OpenHandleCount();
    HFILE f = _lcreat("m:\\DISK.ZIP", 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(platform::OpenHandleCount(), before + 1);
    EXPECT_EQ(_hwrite(f, "PK", 2), 2);
    _lclose(f);
    EXPECT_EQ(medium->data, "PK");
    EXPECT_EQ(platform::DiskFreeBytes("m:\\"), 1440u * 1024);
    EXPECT_FALSE(platform::RenameFile("m:\\DISK.ZIP", "/tmp/elsewhere")) << "no moves between media";
    EXPECT_TRUE(platform::DeleteFile("m:\\DISK.ZIP"));
    EXPECT_TRUE(medium->deleted);
    platform::UnregisterFileProvider(medium);
    EXPECT_EQ(platform::OpenHandleCount(), before);
}

// A copy the kernel makes between two host files lands where the target's
// position is (behind bytes still in its write buffer) and moves both positions.
TEST_F(FilesTest, KernelCopyKeepsTheOrderAndMovesBothPositions) {
    std::string data(300000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
    test_support::WriteFile(dir_ + "/src", test_support::Bytes(data.begin(), data.end()));
    HFILE src = _lopen(dir_ + "/src", OF_READ);
    HFILE dst = _lcreat(dir_ + "/dst", 0);
    ASSERT_TRUE(platform::BufferWrites(dst, 4096));
    ASSERT_EQ(_llseek(src, 1000, FILE_BEGIN), 1000);
    ASSERT_EQ(_hwrite(dst, "head", 4), 4);
    ASSERT_EQ(platform::CopyBetween(src, dst, 200000), 200000);
    EXPECT_EQ(_llseek(src, 0, FILE_CURRENT), 201000);
    EXPECT_EQ(_llseek(dst, 0, FILE_CURRENT), 200004);
    ASSERT_EQ(_hwrite(dst, "tail", 4), 4);
    ASSERT_EQ(_lclose(dst), 0);
    _lclose(src);
    const auto copied = test_support::ReadFile(dir_ + "/dst");
    EXPECT_EQ(std::string(copied.begin(), copied.end()), "head" + data.substr(1000, 200000) + "tail");
}

TEST(TempFiles, ExclusiveUniqueAndInTmpdir) {
    std::string dir = platform::TempDirectory() + "/tarvo_tmp_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", dir.c_str(), 1);
    std::string a = platform::GetTempFileName();
    std::string b = platform::GetTempFileName("FSY");
    std::string c;
    HFILE h = platform::CreateTempFile(c);
    if (saved.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", saved.c_str(), 1);

    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(dir + "/FSY", 0), 0u) << a;
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0) << "created, not just named";
    EXPECT_EQ(st.st_mode & 077, 0u) << "private to the user";
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_hwrite(h, "x", 1), 1);
    _lclose(h);
    for (auto& p : {a, b, c}) ::unlink(p.c_str());
    ::rmdir(dir.c_str());
}

// Temporary names carry the id of the process that made them; the files of
// processes that have ended go at the next clean-up, nothing else does.
TEST_F(FilesTest, TemporaryFilesOfEndedRunsAreRemoved) {
    std::string path;
    int error = 0;
    HFILE own = platform::CreateTempFileIn(dir_, true, path, error);
    ASSERT_NE(own, HFILE_ERROR);
    _lclose(own);
    const std::string ownName = path.substr(dir_.size() + 1);
    EXPECT_EQ(ownName.rfind(".FSY" + std::to_string(::getpid()) + "-", 0), 0u) << ownName;

    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended);
    const std::string ownPart = platform::NewPartName(0x0123456789abcdefull);
    EXPECT_EQ(ownPart, ".tarvo-" + std::to_string(::getpid()) + "-0123456789abcdef.part");
    const std::vector<std::string> stale = {"FSY" + dead + "-a1B2c3", ".FSY" + dead + "-Zz9yY8",
                                            ".tarvo-" + dead + "-0123456789abcdef.part"};
    const std::vector<std::string> kept = {
        ownName,
        ownPart,
        "FSY1-abcdef",                  // a process that is still there
        ".tarvo-1-0123456789abcdef.part",
        "FSY" + dead + "-a1B2c3.zip",   // a copy kept for the user
        "FSY" + dead + "-abc",          // not one of our names
        "FSYnotanid-abcdef",
        ".tarvo-" + dead + "-0123456789abcdef",
        ".tarvo-" + dead + "-0123456789ABCDEF.part",
        ".tarvo-0123456789abcdef.part",  // no process id in it
        "other.zip",
    };
    test_support::WriteFile(dir_ + "/" + ownPart, {3});
    for (const auto& name : kept)
        if (name != ownName && name != ownPart) test_support::WriteFile(dir_ + "/" + name, {2});
    ASSERT_EQ(::symlink("other.zip", (dir_ + "/FSY" + dead + "-linkXX").c_str()), 0);

    // By the folder's name, and through a descriptor of the folder, which stays open.
    for (bool byDescriptor : {false, true}) {
        SCOPED_TRACE(byDescriptor ? "descriptor" : "name");
        for (const auto& name : stale) test_support::WriteFile(dir_ + "/" + name, {1});
        if (byDescriptor) {
            const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            platform::RemoveStaleTempFilesAt(folder);
            EXPECT_EQ(::fcntl(folder, F_GETFD), FD_CLOEXEC);
            ::close(folder);
        } else {
            platform::RemoveStaleTempFiles(dir_);
        }
        for (const auto& name : stale) EXPECT_FALSE(platform::FileExists(dir_ + "/" + name)) << name;
        for (const auto& name : kept) EXPECT_TRUE(platform::FileExists(dir_ + "/" + name)) << name;
    }
    struct stat st {};
    EXPECT_EQ(::lstat((dir_ + "/FSY" + dead + "-linkXX").c_str(), &st), 0) << "only regular files go";
}

TEST(TempFiles, FailsCleanlyWithoutADirectory) {
    std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", "/nonexistent/tarvo", 1);
    EXPECT_EQ(platform::GetTempFileName(), "");
    std::string path;
    EXPECT_EQ(platform::CreateTempFile(path), HFILE_ERROR);
    if (saved.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
