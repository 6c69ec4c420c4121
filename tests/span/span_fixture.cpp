/*
 * Stands in for the user and the diskette drive while span tests run. The hooks set at the start
 * log each prompt and box and pass them to the test's own callbacks, while the format hook works
 * on whatever drive is mapped when it is called. Images, sources and settings share one scratch
 * directory, so separate programs started by a test work on the same files, though the hooks act
 * only inside the test process.
 */
#include "span_fixture.h"

#include <sys/stat.h>

#include <fstream>

#include "format/diskette.h"
#include "format/drive_units.h"
#include "format/format_consent.h"
#include "format/sector_services.h"
#include "platform/fat12/volume.h"

namespace span_testing {
namespace {

// More than any test's set needs, with every repetition it expects.
constexpr std::size_t kMostPrompts = 40;

}  // namespace

void SpanFixture::SetUp() {
    previousDiskette_ = platform::SetDisketteHook([this](const platform::DisketteRequest& r) {
        // Logged before the checks below, so the count includes this prompt: the 40th is still
        // answered, the 41st is refused.
        prompts.push_back({r.disk, r.readMode, r.text});
        // A prompt that comes again adds what the drive held instead.
        const std::string asked = "Please insert disk #" + std::to_string(r.disk + 1);
        // r.disk counts from 0, so disk 0 must ask for "#1". rfind from position 0 is a prefix
        // test: extra text is accepted only after a blank line.
        EXPECT_TRUE(r.text == asked || r.text.rfind(asked + "\r\n\r\n", 0) == 0) << r.text;
        EXPECT_EQ(r.caption, "Dromik Ver 1.2");
        // A prompt that never stops coming is a fault of its own, not a hang.
        if (prompts.size() > kMostPrompts) {
            ADD_FAILURE() << "the diskette prompt keeps coming: " << r.text;
            return false;
        }
        return answer ? answer(r) : true;
    });
    previousBox_ = platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return boxAnswer ? boxAnswer(r) : IDOK;
    });
    previousFormatter_ = platform::SetFormatterHook([this](char letter, const std::string& label) {
        // With formatOnRequest off, the consent question is never asked and so leaves no entry in
        // boxes.
        if (!formatOnRequest || !format::ConsentToFormat(nullptr, letter)) return false;
        // As the program's formatters do: a set's image not made yet is made for the format.
        const unsigned size = drives->Drive(letter)->sizeCode();
        drives->MakeBlankIfMissing(letter, size);
        std::vector<std::shared_ptr<format::DriveUnit>> units{
            std::make_shared<format::MappedDriveUnit>(*drives->Drive(letter))};
        format::DisketteSectorServices services(std::move(units));
        format::Tdiskette disk(nullptr, services);
        disk.ReadBootSector(letter);
        disk.SetVolumeLabel(label);
        return disk.FullFormat(size);
    });
}

void SpanFixture::TearDown() {
    settingsFile_.reset();
    // The hooks capture this fixture, so they must be replaced before it is destroyed.
    platform::InstallDiskettes(nullptr);
    platform::SetDisketteHook(previousDiskette_);
    platform::SetMessageBoxHook(previousBox_);
    platform::SetFormatterHook(previousFormatter_);
}

std::string SpanFixture::useSettings(const std::string& contents) {
    const std::string ini = scratch.file("tarvo.ini");
    // The temporary stream closes at the end of this statement, so the contents are written out
    // before a program can read them.
    std::ofstream(ini) << contents;
    settingsFile_.emplace("TARVO_INI", ini);
    return ini;
}

testing_support::PeerResult SpanFixture::cli(std::vector<std::string> args) {
    args.insert(args.begin(), TARVO_CLI);
    return testing_support::runPeer(args);
}

void SpanFixture::mapDrive(unsigned sizeCode) {
    sizeCode_ = sizeCode;
    std::string why;
    auto mapping = platform::fat12::DriveMapping::parse(scratch.file("disk%03d.img"), &why);
    ASSERT_TRUE(mapping) << why;
    // A fresh provider each time drops the old one's state, while the image files stay in scratch.
    drives = std::make_shared<platform::DisketteProvider>();
    drives->AddDrive('A', *mapping, sizeCode);
    platform::InstallDiskettes(drives);
}

std::string SpanFixture::image(unsigned n) const {
    char name[32];
    // Must match the pattern given in mapDrive: 2 becomes disk002.img.
    std::snprintf(name, sizeof name, "disk%03u.img", n);
    return scratch.file(name);
}

std::string SpanFixture::sourceFile(const std::string& name, std::size_t size, std::uint32_t seed) {
    ::mkdir(scratch.file("src").c_str(), 0700);
    const std::string path = scratch.file("src/" + name);
    testing_support::writeHostFile(path, testing_support::noiseBytes(size, seed));
    return path;
}

std::string SpanFixture::labelOf(unsigned n) const {
    std::string why;
    auto device = platform::fat12::FileBlockDevice::open(image(n), &why);
    // An image that can't be opened or mounted also yields an empty label.
    if (!device) return "";
    platform::fat12::Status status;
    auto volume = platform::fat12::Fat12Volume::mount(std::move(device), &status, &why);
    std::string label;
    if (!volume || volume->volumeLabel(&label) != platform::fat12::Status::Ok) return "";
    return label;
}

std::vector<std::uint8_t> SpanFixture::archiveOn(unsigned n, const std::string& name) {
    const std::string out = scratch.file("piece" + std::to_string(n));
    auto r = testing_support::runPeer({"mcopy", "-n", "-o", "-i", image(n), "::" + name, out});
    // ASSERT_EQ needs a void function, so a failed copy is recorded and the read still follows.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return testing_support::readHostFile(out);
}

}  // namespace span_testing
