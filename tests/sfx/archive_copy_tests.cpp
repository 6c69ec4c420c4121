// Moving archives in front of a program and away from it: offsets rewritten,
// bytes otherwise unchanged, and the original back byte for byte.
#include <gtest/gtest.h>

#include "archive_copy.h"
#include "output_file.h"
#include "sfx/file_source.h"
#include "sfx/memory_source.h"
#include "archive_fixture.h"

namespace {

constexpr std::size_t kProgramLength = 4096;

// Copies the archive in `bytes` so that it starts at `newStart`, behind `newStart`
// bytes of 'S'; gives the whole new file.
std::string Moved(const std::string& bytes, std::uint64_t newStart, const testzip::TempDir& dir) {
    sfx::MemorySource source(bytes);
    sfx::Layout layout;
    EXPECT_TRUE(sfx::ReadLayout(source, layout).ok());
    sfx::ArchiveCopy copy;
    std::string error;
    EXPECT_TRUE(sfx::PlanArchiveCopy(layout, bytes.size(), newStart, copy, error)) << error;
    sfx::OutputFile out;
    const std::string path = dir.Path() + "/moved";
    const std::string program(newStart, 'S');
    EXPECT_TRUE(out.Create(path, error) && out.Write(program.data(), program.size(), error) &&
                sfx::WriteArchiveCopy(source, copy, out, error) && out.Commit(0644, error))
        << error;
    return dir.Read("moved");
}

void ExpectSoundAt(const std::string& bytes, std::uint64_t start) {
    sfx::MemorySource source(bytes);
    sfx::Layout layout;
    ASSERT_TRUE(sfx::ReadLayout(source, layout).ok());
    EXPECT_EQ(layout.shift, 0) << "offsets count from the start of the file";
    EXPECT_EQ(layout.archiveStart, start);
    for (const auto& e : layout.entries) EXPECT_EQ(e.localAt, e.localOffset.stored);
    EXPECT_EQ(layout.directoryAt, (layout.zip64 ? layout.zip64DirectoryOffset : layout.directoryOffset).stored);
    if (layout.zip64) {
        EXPECT_EQ(layout.zip64RecordAt, layout.zip64RecordOffset.stored);
    }
}

TEST(ArchiveCopyTest, InFrontOfAProgramAndBack) {
    testzip::TempDir dir;
    const std::string original =
        testzip::Build({{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.txt", "beta"}}, "comment").bytes;
    const std::string program = Moved(original, kProgramLength, dir);
    ExpectSoundAt(program, kProgramLength);
    EXPECT_EQ(program.substr(0, kProgramLength), std::string(kProgramLength, 'S'));
    EXPECT_EQ(Moved(program, 0, dir), original);
}

TEST(ArchiveCopyTest, ProgramWhoseOffsetsWereNeverAdjusted) {
    testzip::TempDir dir;
    const std::string original = testzip::Build({{"a.txt", "alpha"}, {"b.txt", "beta"}}).bytes;
    const std::string concatenated = std::string(300, 'P') + original;
    EXPECT_EQ(Moved(concatenated, 0, dir), original);
    ExpectSoundAt(Moved(concatenated, kProgramLength, dir), kProgramLength);
}

TEST(ArchiveCopyTest, Zip64ArchiveInFrontOfAProgramAndBack) {
    testzip::TempDir dir;
    const std::string original =
        testzip::Build({{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.txt", "beta"}}, "comment", "", 0, 0, true).bytes;
    const std::string program = Moved(original, kProgramLength, dir);
    ExpectSoundAt(program, kProgramLength);
    EXPECT_EQ(Moved(program, 0, dir), original);
    // Put in front by plain concatenation, offsets not adjusted.
    EXPECT_EQ(Moved(std::string(300, 'P') + original, 0, dir), original);
}

TEST(ArchiveCopyTest, EmptyArchive) {
    testzip::TempDir dir;
    const std::string original = testzip::Build({}).bytes;
    const std::string program = Moved(original, kProgramLength, dir);
    ExpectSoundAt(program, kProgramLength);
    EXPECT_EQ(Moved(program, 0, dir), original);
}

TEST(ArchiveCopyTest, OffsetFieldAcrossTheCopyBuffers) {
    // The copy goes in pieces of 1 MiB from the archive's start: a stored member
    // of this size puts the first central header's offset field across the first
    // boundary: two local headers (30 + 1 + size, 30 + 1 + 1), then 42 bytes of
    // the central header, end 2 bytes before 2^20.
    testzip::TempDir dir;
    const std::string original = testzip::Build({{"x", std::string((1u << 20) - 2 - 105, 'd')}, {"y", "z"}}).bytes;
    ASSERT_EQ(original.compare((1u << 20) - 2 - 42, 4, "PK\x01\x02"), 0);
    const std::string program = Moved(original, kProgramLength, dir);
    ExpectSoundAt(program, kProgramLength);
    EXPECT_EQ(Moved(program, 0, dir), original);
}

TEST(ArchiveCopyTest, RefusesOffsetsBeyond32Bits) {
    const std::string original = testzip::Build({{"a.txt", "alpha"}}).bytes;
    sfx::MemorySource source(original);
    sfx::Layout layout;
    ASSERT_TRUE(sfx::ReadLayout(source, layout).ok());
    sfx::ArchiveCopy copy;
    std::string error;
    EXPECT_FALSE(sfx::PlanArchiveCopy(layout, original.size(), 0xFFFFFFF0u, copy, error));
    EXPECT_NE(error.find("Zip64"), std::string::npos) << error;
}

TEST(ArchiveCopyTest, UnfinishedOutputLeavesNothing) {
    testzip::TempDir dir;
    std::string error;
    {
        sfx::OutputFile out;
        ASSERT_TRUE(out.Create(dir.Path() + "/never", error)) << error;
        ASSERT_TRUE(out.Write("abc", 3, error));
    }
    std::string reason;
    EXPECT_FALSE(sfx::OpenFileSource(dir.Path() + "/never", reason));
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + dir.Path() + ")\"").c_str()), 0) << "no temporary file is left";
}

}  // namespace
