// The write buffer of the archive an add builds, the sources it opens once, and
// what reaches the disk through both: the same bytes and positions as plain
// writes, far fewer transfers, and real write failures still reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "add_fixture.h"
#include "engine/zip_records.h"
#include "platform/attributes.h"
#include "platform/dostime.h"
#include "platform/files.h"
#include "platform/tempfile.h"
#include "platform/write_buffer.h"

namespace addtest {
namespace {

// A file in memory that counts what reaches it and can be told to fail writes.
struct MemoryState {
    std::string data;
    long position = 0;
    int writes = 0;
    int seeks = 0;
    bool failWrites = false;
};

class MemoryFile final : public platform::FileBackend {
public:
    explicit MemoryFile(std::shared_ptr<MemoryState> state) : s_(std::move(state)) {}
    long Read(void* buffer, long count) override {
        long n = std::max(0L, std::min(count, static_cast<long>(s_->data.size()) - s_->position));
        std::memcpy(buffer, s_->data.data() + s_->position, static_cast<std::size_t>(n));
        s_->position += n;
        return n;
    }
    long Write(const void* buffer, long count) override {
        ++s_->writes;
        if (s_->failWrites) return 0;
        if (s_->data.size() < static_cast<std::size_t>(s_->position + count))
            s_->data.resize(static_cast<std::size_t>(s_->position + count), '\0');
        std::memcpy(s_->data.data() + s_->position, buffer, static_cast<std::size_t>(count));
        s_->position += count;
        return count;
    }
    long Seek(long offset, int origin) override {
        ++s_->seeks;
        long base = origin == FILE_BEGIN ? 0 : origin == FILE_CURRENT ? s_->position : static_cast<long>(s_->data.size());
        if (base + offset < 0) return -1;
        return s_->position = base + offset;
    }
    long Size() override { return static_cast<long>(s_->data.size()); }
    bool Sync() override { return true; }
    bool Close() override { return true; }

private:
    std::shared_ptr<MemoryState> s_;
};

class WriteBufferTest : public AddFixture {};

// Every operation on a buffered handle answers as on a plain one, and the files
// end up equal: writes of every size around the window's, seeks back into it
// (how headers are filled in), seeks past the end, reads between writes.
TEST_F(WriteBufferTest, SameBytesAndAnswersAsUnbufferedWrites) {
    std::string plainPath, bufferedPath;
    HFILE plain = platform::CreateTempFile(plainPath, "plain");
    HFILE buffered = platform::CreateTempFile(bufferedPath, "buffered");
    ASSERT_NE(plain, HFILE_ERROR);
    ASSERT_NE(buffered, HFILE_ERROR);
    ASSERT_TRUE(platform::BufferWrites(buffered, 64));

    unsigned seed = 99;
    auto next = [&seed](unsigned range) { return ((seed = seed * 1103515245u + 12345u) >> 8) % range; };
    std::string bytes = NoiseOf(1000, 3);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const long size = platform::FileLength(plain);
        ASSERT_EQ(platform::FileLength(buffered), size);
        switch (next(7)) {
        case 0:
        case 1:
        case 2: {  // mostly writes: small, around the window, larger than it
            const long n = static_cast<long>(next(4) == 0 ? next(200) : next(40));
            const char* from = bytes.data() + next(700);
            ASSERT_EQ(_hwrite(buffered, from, n), _hwrite(plain, from, n));
            break;
        }
        case 3: {  // back a little, as to a header
            const long back = -static_cast<long>(next(80));
            ASSERT_EQ(_llseek(buffered, back, FILE_CURRENT), _llseek(plain, back, FILE_CURRENT));
            break;
        }
        case 4: {  // anywhere, also past the end
            const long to = static_cast<long>(next(static_cast<unsigned>(size) + 20));
            ASSERT_EQ(_llseek(buffered, to, FILE_BEGIN), _llseek(plain, to, FILE_BEGIN));
            break;
        }
        case 5:
            ASSERT_EQ(_llseek(buffered, 0, FILE_END), _llseek(plain, 0, FILE_END));
            break;
        default: {
            char a[50] = {}, b[50] = {};
            const long n = static_cast<long>(next(50));
            ASSERT_EQ(_hread(buffered, a, n), _hread(plain, b, n));
            ASSERT_EQ(std::memcmp(a, b, sizeof a), 0);
        }
        }
        ASSERT_EQ(_llseek(buffered, 0, FILE_CURRENT), _llseek(plain, 0, FILE_CURRENT));
    }
    ASSERT_EQ(_lclose(buffered), 0);
    ASSERT_EQ(_lclose(plain), 0);
    EXPECT_GT(ReadBytes(plainPath).size(), 1000u);
    EXPECT_EQ(ReadBytes(bufferedPath), ReadBytes(plainPath));
}

TEST_F(WriteBufferTest, CombinesWritesAndKeepsNearSeeksInMemory) {
    auto state = std::make_shared<MemoryState>();
    HFILE file = platform::RegisterHandle(std::make_unique<MemoryFile>(state));
    ASSERT_TRUE(platform::BufferWrites(file, 4096));
    // A placeholder header, data, the header filled in, on to the end.
    ASSERT_EQ(_hwrite(file, "....", 4), 4);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(_hwrite(file, "0123456789", 10), 10);
    EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 1004);
    EXPECT_EQ(_llseek(file, 0, FILE_BEGIN), 0);
    ASSERT_EQ(_hwrite(file, "HEAD", 4), 4);
    EXPECT_EQ(_llseek(file, 1004, FILE_BEGIN), 1004);
    EXPECT_EQ(platform::FileLength(file), 1004);
    EXPECT_EQ(state->writes, 0);
    EXPECT_LE(state->seeks, 1);  // at most the first position query
    ASSERT_EQ(_lclose(file), 0);
    EXPECT_EQ(state->writes, 1);
    ASSERT_EQ(state->data.size(), 1004u);
    EXPECT_EQ(state->data.substr(0, 14), "HEAD0123456789");
}

TEST_F(WriteBufferTest, AFailedWriteOutFailsTheWriteAfterItAndTheClose) {
    struct Case {
        const char* what;
        std::size_t capacity;
        int failedWrites;  // of ten 10-byte writes
    };
    // With room for three writes the fourth finds the window full and fails,
    // and so does every write after it.
    const Case cases[] = {{"window fills", 32, 7}, {"only at the close", 4096, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = std::make_shared<MemoryState>();
        state->failWrites = true;
        HFILE file = platform::RegisterHandle(std::make_unique<MemoryFile>(state));
        ASSERT_TRUE(platform::BufferWrites(file, c.capacity));
        int failed = 0;
        for (int i = 0; i < 10; ++i)
            if (_hwrite(file, "0123456789", 10) != 10) ++failed;
        EXPECT_EQ(failed, c.failedWrites);
        EXPECT_EQ(state->writes, c.failedWrites > 0 ? 1 : 0);
        EXPECT_EQ(_lclose(file), HFILE_ERROR);
    }
}

// What AddFiles writes through the buffer: every local header agrees with its
// central header, for records inside one window and for records larger than it.
TEST_F(WriteBufferTest, LocalHeadersAgreeWithTheCentralDirectory) {
    std::string mixed = TextOf(200000, 4) + NoiseOf(400000, 5);
    std::vector<std::string> paths = {File("small.txt", TextOf(3000, 1)), File("noise.bin", NoiseOf(300000, 2)),
                                      File("mixed.bin", mixed), File("tiny.txt", "x")};
    for (int i = 0; i < 50; ++i) paths.push_back(File("many/f" + std::to_string(i) + ".txt", TextOf(100 + i * 37, i)));
    for (std::string password : {"", "pw"}) {
        SCOPED_TRACE("password '" + password + "'");
        std::string archive = MakeArchive("headers" + password + ".zip", paths, 6, password);
        std::string bytes = ReadBytes(archive);
        engine::TZipFile zip;
        ASSERT_TRUE(zip.Open(archive));
        ASSERT_EQ(zip.Count(), paths.size());
        for (std::size_t i = 0; i < zip.Count(); ++i) {
            const auto& c = zip.Catalogue[i].Central;
            SCOPED_TRACE(zip.EntryName(i));
            engine::LocalHeaderBytes raw{};
            ASSERT_LE(c.localHeaderOffset + raw.size(), bytes.size());
            std::memcpy(raw.data(), bytes.data() + c.localHeaderOffset, raw.size());
            engine::LocalHeader local = engine::ParseLocalHeader(raw);
            EXPECT_EQ(local.signature, engine::kLocalHeaderSignature);
            EXPECT_EQ(local.flags, c.flags);
            EXPECT_EQ(local.method, c.method);
            EXPECT_EQ(local.time, c.time);
            EXPECT_EQ(local.date, c.date);
            EXPECT_EQ(local.crc32, c.crc32);
            EXPECT_EQ(local.compressedSize, c.compressedSize);
            EXPECT_EQ(local.uncompressedSize, c.uncompressedSize);
            EXPECT_EQ(local.nameLength, c.nameLength);
            EXPECT_EQ(bytes.substr(c.localHeaderOffset + raw.size(), c.nameLength), zip.Catalogue[i].StoredName());
        }
        zip.Close();
        EXPECT_EQ(RunProgram(password.empty() ? std::vector<std::string>{"unzip", "-tq", archive}
                                              : std::vector<std::string>{"unzip", "-tq", "-P", password, archive})
                      .status,
                  0);
    }
}

// A real write failure (the file size limit of the process) that the buffer
// meets while compressing or only when the new archive is closed: the add
// reports it, the archive keeps its bytes and no temporary file stays.
TEST_F(WriteBufferTest, RealWriteFailuresAreReportedAndLoseNothing) {
    struct Case {
        const char* what;
        std::size_t fileSize;
        rlim_t limit;
    };
    const Case cases[] = {{"while-compressing", 3u << 20, 1u << 20}, {"at-the-close", 150000, 100000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string archive = MakeArchive(std::string("limit-") + c.what + ".zip", {File("old.txt", TextOf(500, 1))});
        const std::string before = ReadBytes(archive);
        std::string source = File("big.bin", NoiseOf(c.fileSize, 8));
        std::string capture = Path("out.txt");
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            rlimit limit{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
            int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execl(TARVO_CLI_PATH, TARVO_CLI_PATH, "add", archive.c_str(), source.c_str(), "--no-paths", nullptr);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        EXPECT_NE(ReadBytes(capture).find("Disk error or Disk full !"), std::string::npos) << ReadBytes(capture);
        EXPECT_EQ(ReadBytes(archive), before);
        EXPECT_TRUE(Leftovers().empty());
    }
}

class OpenedSourceTest : public AddFixture {};

// Opening a source describes it as the separate lookups do.
TEST_F(OpenedSourceTest, DescribedLikeTheLookupsOfThePath) {
    std::string plain = File("plain.txt", TextOf(1234));
    std::string hidden = File(".hidden", "abc");
    std::string readOnly = File("ro.txt", "read only");
    ::chmod(readOnly.c_str(), 0444);
    fs::create_directories(Path("dir"));
    for (const std::string& path : {plain, hidden, readOnly, Path("dir")}) {
        SCOPED_TRACE(path);
        platform::OpenedFileFacts facts;
        HFILE file = platform::OpenDescribed(path, facts);
        ASSERT_NE(file, HFILE_ERROR);
        EXPECT_EQ(facts.attributes, platform::DosAttributesOf(path).value());
        EXPECT_EQ(facts.modified, platform::FileModificationTime(path).value());
        const bool directory = facts.attributes & platform::FA_DIRECTORY;
        EXPECT_EQ(facts.size, directory ? 0 : static_cast<std::int64_t>(fs::file_size(path)));
        _lclose(file);
    }
    platform::OpenedFileFacts facts;
    EXPECT_EQ(platform::OpenDescribed(Path("missing"), facts), HFILE_ERROR);
}

// Reads stop at the size the file had when opened without an empty read, and
// still follow a file that grew or shrank since.
TEST_F(OpenedSourceTest, ReadsEndAtTheEndAndFollowChanges) {
    struct Case {
        const char* what;
        std::size_t atOpen;
        std::size_t afterOpen;
    };
    const Case cases[] = {{"unchanged", 1000, 1000}, {"grew", 1000, 1500}, {"shrank", 1000, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = File("changing.txt", TextOf(c.atOpen));
        platform::OpenedFileFacts facts;
        HFILE file = platform::OpenDescribed(path, facts);
        ASSERT_NE(file, HFILE_ERROR);
        WriteBytes(path, TextOf(c.afterOpen));
        std::string got(4096, '\0');
        EXPECT_EQ(_hread(file, got.data(), 4096), static_cast<long>(c.afterOpen));
        EXPECT_EQ(got.substr(0, c.afterOpen), TextOf(c.afterOpen));
        EXPECT_EQ(_hread(file, got.data(), 4096), 0);
        EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), static_cast<long>(c.afterOpen));
        _lclose(file);
    }
}

// A FIFO in the list used to wait for a writer for ever; it opens at once and
// goes in as nothing (it holds no file's data).
TEST_F(OpenedSourceTest, AFifoInTheListDoesNotWait) {
    std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string text = File("text.txt", TextOf(5000));
    ::alarm(20);  // a wait ends the test program instead of hanging it
    platform::OpenedFileFacts facts;
    HFILE file = platform::OpenDescribed(fifo, facts);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(facts.attributes & platform::FA_SYSTEM, platform::FA_SYSTEM);
    EXPECT_EQ(facts.size, 0);
    _lclose(file);

    engine::TZipFile zip;
    std::string archive = Path("fifo.zip");
    ASSERT_TRUE(zip.CreateNew(archive));
    engine::FileList list{{fifo, 0}, {text, 0}};
    EXPECT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, ""));
    ::alarm(0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Path, text);
    EXPECT_EQ(zip.Count(), 1u);
    zip.Close();
}

}  // namespace
}  // namespace addtest
