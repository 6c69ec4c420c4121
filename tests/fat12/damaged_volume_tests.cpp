// Damaged boot sectors, FATs and directories give a clear status, never a
// crash, a hang or a read outside the medium.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "peer_process.h"
#include "platform/fat12/file.h"
#include "platform/fat12/volume.h"
#include "scratch_dir.h"

using namespace platform::fat12;
using testing_support::runPeer;

namespace {

// A 360 KB image made by mkfs.fat holding DIR\FILE.BIN (3 clusters) and ROOT.TXT.
std::vector<std::uint8_t> peerImage() {
    static const std::vector<std::uint8_t> image = [] {
        testing_support::ScratchDir dir;
        const std::string img = dir.file("d.img");
        runPeer({"mkfs.fat", "-C", img, "360"});
        testing_support::writeHostFile(dir.file("f"), testing_support::noiseBytes(2500, 9));
        testing_support::writeHostFile(dir.file("r"), {'r'});
        runPeer({"mmd", "-i", img, "::DIR"});
        runPeer({"mcopy", "-i", img, dir.file("f"), "::DIR/FILE.BIN"});
        runPeer({"mcopy", "-i", img, dir.file("r"), "::ROOT.TXT"});
        return testing_support::readHostFile(img);
    }();
    return image;
}

std::shared_ptr<Fat12Volume> mountBytes(std::vector<std::uint8_t> bytes, Status* status, std::string* why) {
    return Fat12Volume::mount(std::make_shared<MemoryBlockDevice>(std::move(bytes)), status, why);
}

// Walks everything reachable, reading every file.
void walk(Fat12Volume& v, const std::string& dir, int depth) {
    std::vector<SearchResult> found;
    if (v.search(dir, "*.*", kAttrDirectory | kAttrHidden | kAttrSystem, &found) != Status::Ok) return;
    for (const auto& e : found) {
        if (e.name == "." || e.name == "..") continue;
        const std::string path = dir.empty() ? e.name : dir + "\\" + e.name;
        if (e.attributes & kAttrDirectory) {
            if (depth < 4) walk(v, path, depth + 1);
            continue;
        }
        std::unique_ptr<Fat12File> f;
        if (v.openFile(path, OpenMode::Read, &f) != Status::Ok) continue;
        std::vector<std::uint8_t> buf(4096);
        while (f->read(buf.data(), buf.size()) > 0) {
        }
    }
    std::string label;
    v.volumeLabel(&label);
}

TEST(DamagedVolume, BadBootSectorsAreRefusedWithAReason) {
    const auto image = peerImage();
    ASSERT_GT(image.size(), 512u);
    const struct {
        const char* what;
        std::function<void(std::uint8_t*)> damage;
    } cases[] = {
        {"sector size 0", [](std::uint8_t* b) { b[11] = b[12] = 0; }},
        {"sector size 1024", [](std::uint8_t* b) { writeLe16(b + 11, 1024); }},
        {"3 sectors per cluster", [](std::uint8_t* b) { b[13] = 3; }},
        {"0 sectors per cluster", [](std::uint8_t* b) { b[13] = 0; }},
        {"no reserved sector", [](std::uint8_t* b) { writeLe16(b + 14, 0); }},
        {"no FAT", [](std::uint8_t* b) { b[16] = 0; }},
        {"nine FATs", [](std::uint8_t* b) { b[16] = 9; }},
        {"no root entries", [](std::uint8_t* b) { writeLe16(b + 17, 0); }},
        {"larger than the medium", [](std::uint8_t* b) { writeLe16(b + 19, 2880); }},
        {"no FAT sectors", [](std::uint8_t* b) { writeLe16(b + 22, 0); }},
        {"FAT too small", [](std::uint8_t* b) { writeLe16(b + 22, 1); }},
        {"system area covers all", [](std::uint8_t* b) { writeLe16(b + 17, 0xFFF0); }},
        {"zeroed", [](std::uint8_t* b) { std::fill(b, b + 512, 0); }},
        {"bad media byte", [](std::uint8_t* b) { b[21] = 0x12; }},
    };
    for (const auto& c : cases) {
        auto bytes = image;
        c.damage(bytes.data());
        Status s = Status::Ok;
        std::string why;
        EXPECT_FALSE(mountBytes(bytes, &s, &why)) << c.what;
        EXPECT_EQ(s, Status::Damaged) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(DamagedVolume, UnreadableSystemAreasAreIoErrors) {
    auto dev = std::make_shared<MemoryBlockDevice>(peerImage());
    Status s;
    std::string why;
    EXPECT_FALSE(Fat12Volume::mount(std::make_shared<FaultyBlockDevice>(dev, BadSectorMap{0}), &s, &why));
    EXPECT_EQ(s, Status::IoError);
    // 360 KB: FAT copies at sectors 1-2 and 3-4.
    EXPECT_FALSE(Fat12Volume::mount(std::make_shared<FaultyBlockDevice>(dev, BadSectorMap{2, 4}), &s, &why));
    EXPECT_EQ(s, Status::IoError);
    auto v = Fat12Volume::mount(std::make_shared<FaultyBlockDevice>(dev, BadSectorMap{1}), &s, &why);
    ASSERT_TRUE(v) << why;  // copy 2 stands in
    std::unique_ptr<Fat12File> f;
    EXPECT_EQ(v->openFile("ROOT.TXT", OpenMode::Read, &f), Status::Ok);
}

class DamagedChains : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = peerImage();
        Status s;
        std::string why;
        auto v = mountBytes(bytes_, &s, &why);
        ASSERT_TRUE(v) << why;
        std::unique_ptr<Fat12File> f;
        ASSERT_EQ(v->openFile("DIR\\FILE.BIN", OpenMode::Read, &f), Status::Ok);
        params_ = v->parameters();
        std::vector<SearchResult> r;
        ASSERT_EQ(v->search("", "DIR", kAttrDirectory, &r), Status::Ok);
        ASSERT_EQ(r.size(), 1u);
    }
    // Sets FAT entry n in both copies.
    void setEntry(std::uint32_t n, std::uint16_t value) {
        for (unsigned copy = 0; copy < params_.fatCount; ++copy)
            setFat12Entry(bytes_.data() + (params_.firstFatSector() + copy * params_.sectorsPerFat) * 512, n, value);
    }
    std::uint16_t entry(std::uint32_t n) { return getFat12Entry(bytes_.data() + params_.firstFatSector() * 512, n); }

    std::vector<std::uint8_t> bytes_;
    BootParameters params_;
};

TEST_F(DamagedChains, LoopsAndWildLinksAreReportedAsDamage) {
    // mkfs + mtools allocate DIR at cluster 2 and FILE.BIN from cluster 3.
    ASSERT_EQ(entry(2), 0xFFF);
    ASSERT_EQ(entry(3), 4);
    const struct {
        const char* what;
        std::uint32_t cluster;
        std::uint16_t value;
    } cases[] = {
        {"loop", 4, 3}, {"to a free cluster", 4, 0}, {"past the last cluster", 4, 0xF00},
        {"into a bad cluster", 4, 0xFF7}, {"to the reserved entry 1", 4, 1}, {"chain too short", 4, 0xFFF},
    };
    for (const auto& c : cases) {
        const auto saved = bytes_;
        setEntry(c.cluster, c.value);
        Status s;
        std::string why;
        auto v = mountBytes(bytes_, &s, &why);
        ASSERT_TRUE(v) << c.what;
        std::unique_ptr<Fat12File> f;
        EXPECT_EQ(v->openFile("DIR\\FILE.BIN", OpenMode::Read, &f), Status::Damaged) << c.what;
        bytes_ = saved;
    }
    setEntry(2, 2);  // the directory links to itself
    Status s;
    std::string why;
    auto v = mountBytes(bytes_, &s, &why);
    std::vector<SearchResult> r;
    EXPECT_EQ(v->search("DIR", "*.*", 0, &r), Status::Damaged);
}

TEST_F(DamagedChains, ASubdirectoryAtCluster0Or1IsDamageNotTheRoot) {
    // DIR's entry in the root directory, found by its name.
    const std::size_t root = std::size_t{params_.firstRootSector()} * 512;
    std::size_t at = root;
    while (std::memcmp(bytes_.data() + at, "DIR        ", 11) != 0) at += 32;
    ASSERT_LT(at, root + std::size_t{params_.rootSectors()} * 512);
    for (std::uint16_t cluster : {0, 1}) {
        bytes_[at + 26] = static_cast<std::uint8_t>(cluster);
        bytes_[at + 27] = 0;
        Status s;
        std::string why;
        auto v = mountBytes(bytes_, &s, &why);
        ASSERT_TRUE(v) << why;
        std::vector<SearchResult> r;
        EXPECT_EQ(v->search("DIR", "*.*", 0, &r), Status::Damaged) << cluster;
        // Once DIR\ROOT.TXT was the root's file, and DIR\DIR\... the root again at any depth.
        SearchResult info;
        EXPECT_EQ(v->stat("DIR\\ROOT.TXT", &info), Status::Damaged) << cluster;
        EXPECT_EQ(v->stat("DIR\\DIR\\DIR\\DIR\\DIR\\DIR\\ROOT.TXT", &info), Status::Damaged) << cluster;
        EXPECT_EQ(v->removeDirectory("DIR"), Status::Damaged) << cluster;
        // The rest of the volume reads on.
        std::unique_ptr<Fat12File> f;
        EXPECT_EQ(v->openFile("ROOT.TXT", OpenMode::Read, &f), Status::Ok);
    }
}

TEST(DamagedVolume, RandomDamageNeverCrashes) {
    const auto image = peerImage();
    std::mt19937 gen(42);
    for (int round = 0; round < 300; ++round) {
        auto bytes = image;
        const int hits = 1 + static_cast<int>(gen() % 12);
        for (int i = 0; i < hits; ++i) {
            // Mostly the system area and the first data clusters.
            const std::size_t at = gen() % 8192;
            bytes[at] = static_cast<std::uint8_t>(gen());
        }
        Status s;
        std::string why;
        auto v = mountBytes(bytes, &s, &why);
        if (!v) continue;
        walk(*v, "", 0);
        std::unique_ptr<Fat12File> f;
        if (v->createFile("NEW.BIN", &f) == Status::Ok) {
            const auto data = testing_support::noiseBytes(5000, static_cast<std::uint32_t>(round));
            f->write(data.data(), data.size());
        }
    }
}

}  // namespace
