// The FAT12 volume against the peers: images made by mkfs.fat and filled by
// mtools are read by our code, and what our code writes is read back by
// mtools and passes fsck.fat.
#include <gtest/gtest.h>

#include "peer_process.h"
#include "platform/fat12/file.h"
#include "platform/fat12/volume.h"
#include "scratch_dir.h"

using namespace platform::fat12;
using testing_support::fsckClean;
using testing_support::noiseBytes;
using testing_support::runPeer;

namespace {

class VolumeWithPeers : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        image_ = dir_.file("disk.img");
        const auto r = runPeer({"mkfs.fat", "-C", "-n", "PEERLABEL", image_, std::to_string(GetParam())});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }

    std::shared_ptr<Fat12Volume> mount() {
        std::string why;
        auto dev = FileBlockDevice::open(image_, &why);
        EXPECT_TRUE(dev) << why;
        Status s;
        auto v = Fat12Volume::mount(std::move(dev), &s, &why);
        EXPECT_TRUE(v) << why;
        return v;
    }

    std::vector<std::uint8_t> readAll(Fat12Volume& v, const std::string& path) {
        std::unique_ptr<Fat12File> f;
        EXPECT_EQ(v.openFile(path, OpenMode::Read, &f), Status::Ok) << path;
        if (!f) return {};
        std::vector<std::uint8_t> out(f->size());
        EXPECT_EQ(f->read(out.data(), out.size()), static_cast<long>(out.size()));
        return out;
    }

    void writeFile(Fat12Volume& v, const std::string& path, const std::vector<std::uint8_t>& data) {
        std::unique_ptr<Fat12File> f;
        ASSERT_EQ(v.createFile(path, &f), Status::Ok) << path;
        // Uneven pieces cross sector and cluster boundaries.
        std::size_t at = 0, piece = 1;
        while (at < data.size()) {
            const std::size_t n = std::min(piece, data.size() - at);
            ASSERT_EQ(f->write(data.data() + at, n), static_cast<long>(n));
            at += n;
            piece = piece * 3 + 7;
        }
        ASSERT_TRUE(f->close());
    }

    std::vector<std::uint8_t> mtype(const std::string& path) {
        const auto r = runPeer({"mtype", "-i", image_, "::" + path});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return {r.output.begin(), r.output.end()};
    }

    void expectClean() {
        std::string report;
        EXPECT_TRUE(fsckClean(image_, &report)) << report;
    }

    testing_support::ScratchDir dir_;
    std::string image_;
};

TEST_P(VolumeWithPeers, ReadsWhatMtoolsWrote) {
    const auto small = noiseBytes(1000, 1), large = noiseBytes(150000, 2);
    testing_support::writeHostFile(dir_.file("small"), small);
    testing_support::writeHostFile(dir_.file("large"), large);
    testing_support::writeHostFile(dir_.file("empty"), {});
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"mmd", "-i", image_, "::SUB"},
             {"mmd", "-i", image_, "::SUB/DEEP"},
             {"mcopy", "-i", image_, dir_.file("small"), "::SMALL.TXT"},
             {"mcopy", "-i", image_, dir_.file("large"), "::SUB/DEEP/LARGE.BIN"},
             {"mcopy", "-i", image_, dir_.file("empty"), "::SUB/EMPTY"},
         }) {
        const auto r = runPeer(argv);
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    auto v = mount();
    ASSERT_TRUE(v);
    EXPECT_EQ(readAll(*v, "SMALL.TXT"), small);
    EXPECT_EQ(readAll(*v, "sub\\deep\\large.bin"), large);
    EXPECT_TRUE(readAll(*v, "SUB/EMPTY").empty());

    std::string label;
    ASSERT_EQ(v->volumeLabel(&label), Status::Ok);
    EXPECT_EQ(label, "PEERLABEL");
    std::vector<SearchResult> found;
    ASSERT_EQ(v->search("", "*.*", kAttrVolumeLabel, &found), Status::Ok);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "PEERLABE.L");

    ASSERT_EQ(v->search("", "*.*", 0, &found), Status::Ok);
    ASSERT_EQ(found.size(), 1u);  // the directory is hidden from a plain search
    EXPECT_EQ(found[0].name, "SMALL.TXT");
    EXPECT_EQ(found[0].size, 1000u);
    ASSERT_EQ(v->search("", "*.*", kAttrDirectory, &found), Status::Ok);
    EXPECT_EQ(found.size(), 2u);
    ASSERT_EQ(v->search("SUB", "*.*", kAttrDirectory, &found), Status::Ok);
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "DEEP", "EMPTY"}));

    const std::uint32_t used = ((1000 + v->parameters().clusterBytes() - 1) / v->parameters().clusterBytes() +
                                (150000 + v->parameters().clusterBytes() - 1) / v->parameters().clusterBytes() + 2) *
                               v->parameters().clusterBytes();
    EXPECT_EQ(v->freeBytes(), v->totalDataBytes() - used);
}

TEST_P(VolumeWithPeers, MtoolsReadsWhatWeWrote) {
    auto v = mount();
    ASSERT_TRUE(v);
    const auto a = noiseBytes(70001, 3), b = noiseBytes(513, 4);
    ASSERT_EQ(v->makeDirectory("DOCS"), Status::Ok);
    ASSERT_EQ(v->makeDirectory("DOCS\\OLD"), Status::Ok);
    EXPECT_EQ(v->makeDirectory("DOCS"), Status::Exists);
    writeFile(*v, "DOCS\\OLD\\A.BIN", a);
    writeFile(*v, "b.txt", b);
    // Enough entries to make the subdirectory grow past its first cluster.
    for (int i = 0; i < 40; ++i) writeFile(*v, "DOCS\\F" + std::to_string(i) + ".DAT", {std::uint8_t(i)});
    ASSERT_EQ(v->setVolumeLabel("PKBACK# 001"), Status::Ok);
    v.reset();

    EXPECT_EQ(mtype("DOCS/OLD/A.BIN"), a);
    EXPECT_EQ(mtype("B.TXT"), b);
    EXPECT_EQ(mtype("DOCS/F39.DAT"), std::vector<std::uint8_t>{39});
    const auto label = runPeer({"mlabel", "-s", "-i", image_, "::"});
    EXPECT_NE(label.output.find("PKBACK# 001"), std::string::npos) << label.output;
    const auto listing = runPeer({"mdir", "-i", image_, "::DOCS"});
    EXPECT_NE(listing.output.find("F39"), std::string::npos) << listing.output;
    expectClean();
}

TEST_P(VolumeWithPeers, OverwriteSeekDeleteAndRemoveKeepTheVolumeSound) {
    auto v = mount();
    ASSERT_TRUE(v);
    const std::uint32_t freeAtStart = v->freeBytes();
    writeFile(*v, "DATA.BIN", noiseBytes(20000, 5));
    {
        // Rewrite the middle and extend past the end through a gap.
        std::unique_ptr<Fat12File> f;
        ASSERT_EQ(v->openFile("DATA.BIN", OpenMode::ReadWrite, &f), Status::Ok);
        ASSERT_EQ(f->seek(10000, Fat12File::FromStart), 10000);
        ASSERT_EQ(f->write("MIDDLE", 6), 6);
        ASSERT_EQ(f->seek(5000, Fat12File::FromEnd), 25000);
        ASSERT_EQ(f->write("TAIL", 4), 4);
        EXPECT_EQ(f->size(), 25004u);
        EXPECT_EQ(f->seek(-1, Fat12File::FromStart), -1);
        ASSERT_TRUE(f->close());
    }
    auto expected = noiseBytes(20000, 5);
    std::copy_n("MIDDLE", 6, expected.begin() + 10000);
    expected.resize(25000, 0);
    expected.insert(expected.end(), {'T', 'A', 'I', 'L'});
    EXPECT_EQ(readAll(*v, "DATA.BIN"), expected);

    // Creating over an existing file empties it.
    writeFile(*v, "DATA.BIN", {1, 2, 3});
    EXPECT_EQ(readAll(*v, "DATA.BIN"), (std::vector<std::uint8_t>{1, 2, 3}));

    ASSERT_EQ(v->makeDirectory("D"), Status::Ok);
    writeFile(*v, "D\\X", {9});
    EXPECT_EQ(v->removeDirectory("D"), Status::NotEmpty);
    EXPECT_EQ(v->removeFile("D"), Status::IsDirectory);
    EXPECT_EQ(v->removeDirectory("DATA.BIN"), Status::NotDirectory);
    ASSERT_EQ(v->removeFile("D\\X"), Status::Ok);
    ASSERT_EQ(v->removeDirectory("D"), Status::Ok);
    ASSERT_EQ(v->removeFile("DATA.BIN"), Status::Ok);
    EXPECT_EQ(v->removeFile("DATA.BIN"), Status::NotFound);
    EXPECT_EQ(v->freeBytes(), freeAtStart);
    v.reset();
    expectClean();
    const auto listing = runPeer({"mdir", "-i", image_, "::"});
    EXPECT_NE(listing.output.find("No files"), std::string::npos) << listing.output;
}

// A file written beside another takes its name: the old data's clusters are
// freed, and what cannot be replaced is refused with the files as they were.
TEST_P(VolumeWithPeers, AFileReplacesAnotherInItsDirectory) {
    auto v = mount();
    ASSERT_TRUE(v);
    const std::uint32_t freeAtStart = v->freeBytes();
    ASSERT_EQ(v->makeDirectory("D"), Status::Ok);
    writeFile(*v, "D\\OLD.TXT", noiseBytes(9000, 1));
    writeFile(*v, "D\\NEW.TMP", noiseBytes(3000, 2));
    ASSERT_EQ(v->replaceFile("D\\NEW.TMP", "D\\OLD.TXT"), Status::Ok);
    EXPECT_EQ(readAll(*v, "D\\OLD.TXT"), noiseBytes(3000, 2));
    SearchResult gone;
    EXPECT_EQ(v->stat("D\\NEW.TMP", &gone), Status::NotFound);
    // Onto a name nobody has: a plain rename.
    ASSERT_EQ(v->replaceFile("D\\OLD.TXT", "D\\FRESH.TXT"), Status::Ok);
    EXPECT_EQ(readAll(*v, "D\\FRESH.TXT"), noiseBytes(3000, 2));

    writeFile(*v, "OTHER.TXT", {7});
    const struct {
        const char* from;
        const char* to;
        Status status;
    } refused[] = {
        {"OTHER.TXT", "D\\FRESH.TXT", Status::PathNotFound},  // another directory
        {"OTHER.TXT", "D", Status::IsDirectory},
        {"MISSING.TXT", "OTHER.TXT", Status::NotFound},
    };
    for (const auto& r : refused) EXPECT_EQ(v->replaceFile(r.from, r.to), r.status) << r.from << " " << r.to;
    EXPECT_EQ(readAll(*v, "OTHER.TXT"), (std::vector<std::uint8_t>{7}));
    EXPECT_EQ(readAll(*v, "D\\FRESH.TXT"), noiseBytes(3000, 2));

    ASSERT_EQ(v->removeFile("OTHER.TXT"), Status::Ok);
    ASSERT_EQ(v->removeFile("D\\FRESH.TXT"), Status::Ok);
    ASSERT_EQ(v->removeDirectory("D"), Status::Ok);
    EXPECT_EQ(v->freeBytes(), freeAtStart);
    v.reset();
    expectClean();
}

// Cutting a file frees the clusters behind its new end (also all of them) and
// keeps the bytes before it; a longer length reads as zeros.
TEST_P(VolumeWithPeers, TruncationKeepsTheStartAndFreesTheRest) {
    auto v = mount();
    ASSERT_TRUE(v);
    const std::uint32_t cluster = v->parameters().clusterBytes();
    const std::uint32_t freeAtStart = v->freeBytes();
    const auto data = noiseBytes(20000, 9);
    const auto clustersOf = [&](std::uint32_t n) { return (n + cluster - 1) / cluster * cluster; };
    for (std::uint32_t length : {12345u, 4 * cluster, 1u, 0u}) {
        SCOPED_TRACE(length);
        writeFile(*v, "CUT.ZIP", data);
        {
            std::unique_ptr<Fat12File> f;
            ASSERT_EQ(v->openFile("CUT.ZIP", OpenMode::ReadWrite, &f), Status::Ok);
            ASSERT_TRUE(f->truncate(length));
            EXPECT_EQ(f->size(), length);
            ASSERT_TRUE(f->close());
        }
        EXPECT_EQ(v->freeBytes(), freeAtStart - clustersOf(length));
        EXPECT_EQ(readAll(*v, "CUT.ZIP"), std::vector<std::uint8_t>(data.begin(), data.begin() + length));
        EXPECT_EQ(mtype("CUT.ZIP"), std::vector<std::uint8_t>(data.begin(), data.begin() + length));
        expectClean();
    }
    std::unique_ptr<Fat12File> f;
    ASSERT_EQ(v->openFile("CUT.ZIP", OpenMode::ReadWrite, &f), Status::Ok);
    ASSERT_TRUE(f->truncate(700));
    ASSERT_TRUE(f->close());
    EXPECT_EQ(readAll(*v, "CUT.ZIP"), std::vector<std::uint8_t>(700, 0));
    ASSERT_EQ(v->openFile("CUT.ZIP", OpenMode::Read, &f), Status::Ok);
    EXPECT_FALSE(f->truncate(0)) << "opened for reading";
    f.reset();
    v.reset();
    expectClean();
}

TEST_P(VolumeWithPeers, FillingTheMediumGivesAShortWriteAndASoundVolume) {
    auto v = mount();
    ASSERT_TRUE(v);
    writeFile(*v, "FIRST.BIN", noiseBytes(3000, 6));
    const std::uint32_t room = v->freeBytes();
    const auto data = noiseBytes(room + 5000, 7);
    std::unique_ptr<Fat12File> f;
    ASSERT_EQ(v->createFile("SET.ZIP", &f), Status::Ok);
    EXPECT_EQ(f->write(data.data(), 1000), 1000);
    EXPECT_EQ(f->write(data.data() + 1000, data.size() - 1000), static_cast<long>(room - 1000));
    EXPECT_EQ(f->lastStatus(), Status::DiskFull);
    EXPECT_EQ(f->write(data.data(), 10), 0);
    ASSERT_TRUE(f->close());
    EXPECT_EQ(v->freeBytes(), 0u);
    std::unique_ptr<Fat12File> more;
    ASSERT_EQ(v->createFile("MORE.BIN", &more), Status::Ok);
    EXPECT_EQ(more->write(data.data(), 1), 0);
    more.reset();
    v.reset();

    expectClean();
    const std::vector<std::uint8_t> kept(data.begin(), data.begin() + room);
    EXPECT_EQ(mtype("SET.ZIP"), kept);
}

TEST_P(VolumeWithPeers, NamesAndPathsAreChecked) {
    auto v = mount();
    ASSERT_TRUE(v);
    std::unique_ptr<Fat12File> f;
    EXPECT_EQ(v->createFile("LONGFILENAME.TXT", &f), Status::InvalidName);
    EXPECT_EQ(v->createFile("A*.TXT", &f), Status::InvalidName);
    EXPECT_EQ(v->createFile("NODIR\\A.TXT", &f), Status::PathNotFound);
    EXPECT_EQ(v->openFile("MISSING", OpenMode::Read, &f), Status::NotFound);
    EXPECT_EQ(v->createVolumeLabel("OTHER"), Status::Exists);
    EXPECT_EQ(v->setVolumeLabel("BAD*LABEL"), Status::InvalidName);
    writeFile(*v, "lower.txt", {1});
    SearchResult r;
    ASSERT_EQ(v->stat("LOWER.TXT", &r), Status::Ok);
    EXPECT_EQ(r.name, "LOWER.TXT");
    EXPECT_EQ(r.attributes, kAttrArchive);
    EXPECT_EQ(v->openFile("..\\LOWER.TXT", OpenMode::Read, &f), Status::PathNotFound);
}

TEST_P(VolumeWithPeers, TheRootDirectoryFillsUp) {
    auto v = mount();
    ASSERT_TRUE(v);
    const unsigned slots = v->parameters().rootEntries - 1;  // one holds the label
    std::unique_ptr<Fat12File> f;
    for (unsigned i = 0; i < slots; ++i) ASSERT_EQ(v->createFile("F" + std::to_string(i), &f), Status::Ok) << i;
    EXPECT_EQ(v->createFile("ONEMORE", &f), Status::DirectoryFull);
    f.reset();
    v.reset();
    expectClean();
}

INSTANTIATE_TEST_SUITE_P(FourSizes, VolumeWithPeers, ::testing::Values(360u, 720u, 1200u, 1440u),
                         [](const auto& info) { return std::to_string(info.param) + "KB"; });

TEST(VolumeMedia, AWriteProtectedMediumRefusesChangesButReads) {
    testing_support::ScratchDir dir;
    const std::string image = dir.file("ro.img");
    ASSERT_EQ(runPeer({"mkfs.fat", "-C", image, "720"}).exitCode, 0);
    testing_support::writeHostFile(dir.file("src"), {'h', 'i'});
    ASSERT_EQ(runPeer({"mcopy", "-i", image, dir.file("src"), "::HI.TXT"}).exitCode, 0);
    std::string why;
    auto inner = std::shared_ptr<BlockDevice>(FileBlockDevice::open(image, &why));
    ASSERT_TRUE(inner) << why;
    auto faulty = std::make_shared<FaultyBlockDevice>(inner, BadSectorMap{});
    faulty->setWriteProtected(true);
    Status s;
    auto v = Fat12Volume::mount(faulty, &s, &why);
    ASSERT_TRUE(v) << why;
    std::unique_ptr<Fat12File> f;
    EXPECT_EQ(v->createFile("NEW", &f), Status::WriteProtected);
    EXPECT_EQ(v->openFile("HI.TXT", OpenMode::Write, &f), Status::WriteProtected);
    EXPECT_EQ(v->makeDirectory("D"), Status::WriteProtected);
    EXPECT_EQ(v->setVolumeLabel("X"), Status::WriteProtected);
    EXPECT_EQ(v->removeFile("HI.TXT"), Status::WriteProtected);
    ASSERT_EQ(v->openFile("HI.TXT", OpenMode::Read, &f), Status::Ok);
    char buf[4];
    EXPECT_EQ(f->read(buf, 4), 2);
    EXPECT_EQ(f->write("x", 1), -1);
}

}  // namespace
