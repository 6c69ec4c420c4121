// Hostile diskettes: the input is the start of a 360 KB medium (boot sector,
// FATs, root and the first clusters); everything reachable is read, then a
// file is written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fat12/file.h"
#include "platform/fat12/volume.h"

using namespace platform::fat12;

namespace {

void walk(Fat12Volume& v, const std::string& dir, int depth) {
    std::vector<SearchResult> found;
    if (v.search(dir, "*.*", kAttrDirectory | kAttrHidden | kAttrSystem, &found) != Status::Ok) return;
    for (const auto& e : found) {
        if (e.name == "." || e.name == "..") continue;
        const std::string path = dir.empty() ? e.name : dir + "\\" + e.name;
        if (e.attributes & kAttrDirectory) {
            if (depth < 6) walk(v, path, depth + 1);
            continue;
        }
        std::unique_ptr<Fat12File> f;
        if (v.openFile(path, OpenMode::Read, &f) != Status::Ok) continue;
        std::uint8_t buf[4096];
        while (f->read(buf, sizeof buf) > 0) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(368640, 0);
    std::copy(data, data + std::min(size, image.size()), image.begin());
    Status status;
    std::string why;
    auto volume = Fat12Volume::mount(std::make_shared<MemoryBlockDevice>(std::move(image)), &status, &why);
    if (!volume) return 0;
    walk(*volume, "", 0);
    std::string label;
    volume->volumeLabel(&label);
    std::unique_ptr<Fat12File> f;
    if (volume->createFile("FUZZ\\NEW.BIN", &f) == Status::Ok || volume->createFile("NEW.BIN", &f) == Status::Ok) {
        std::vector<std::uint8_t> bytes(3000, 0x5A);
        f->write(bytes.data(), bytes.size());
        f->seek(100, Fat12File::FromStart);
        f->write(bytes.data(), 10);
    }
    volume->makeDirectory("D");
    volume->removeFile("NEW.BIN");
    volume->setVolumeLabel("FUZZ");
    return 0;
}
