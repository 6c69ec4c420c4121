// What the way a file is created costs when many small files are extracted:
// straight under its name (O_CREAT | O_EXCL), as an unnamed file linked under
// its name once complete (O_TMPFILE + linkat, what extraction does), and as a
// named temporary file renamed into place. Each contender makes the same tree
// of small files in a fresh folder; rounds are interleaved.
//
//   bench_file_creation [ROUNDS] [WORK_DIR] [FILES]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/interleaved_rounds.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFilesPerFolder = 100;
const std::string kData(150, 'a');

enum class Creation { Direct, Unnamed, Renamed };

void Fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

void WriteAll(int fd) {
    if (::write(fd, kData.data(), kData.size()) != static_cast<ssize_t>(kData.size())) Fail("write");
}

// One file in the folder `dir`, as extraction makes it: the folder entered by
// its descriptor, the data written, the file closed under its final name.
void MakeFile(int dir, const std::string& name, Creation how) {
    switch (how) {
    case Creation::Direct: {
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) Fail("openat");
        WriteAll(fd);
        ::close(fd);
        break;
    }
    case Creation::Unnamed: {
        const int fd = ::openat(dir, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0644);
        if (fd < 0) Fail("openat O_TMPFILE");
        WriteAll(fd);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) != 0) Fail("linkat");
        ::close(fd);
        break;
    }
    case Creation::Renamed: {
        std::string temporary = ".";
        temporary.append(name).append(".part");
        const int fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) Fail("openat");
        WriteAll(fd);
        ::close(fd);
        if (::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) Fail("renameat");
        break;
    }
    }
}

void MakeTree(const std::string& root, int files, Creation how) {
    const int top = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) Fail("open");
    for (int i = 0; i < files; ++i) {
        const std::string folder = std::string("d").append(std::to_string(i / kFilesPerFolder));
        if (i % kFilesPerFolder == 0 && ::mkdirat(top, folder.c_str(), 0755) != 0) Fail("mkdirat");
        const int dir = ::openat(top, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) Fail("openat folder");
        MakeFile(dir, std::string("f").append(std::to_string(i)).append(".txt"), how);
        ::close(dir);
    }
    ::close(top);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string work = argc > 2 ? argv[2] : (fs::temp_directory_path() / "tarvo-bench-create").string();
    const int files = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20000;
    fs::create_directories(work);

    bench::InterleavedRounds r;
    std::size_t contender[3];
    const Creation ways[3] = {Creation::Direct, Creation::Unnamed, Creation::Renamed};
    for (int k = 0; k < 3; ++k) {
        const std::string root = work + "/tree" + std::to_string(k);
        contender[k] = r.Add([root, files, how = ways[k]] { MakeTree(root, files, how); },
                             [root] { fs::remove_all(root); fs::create_directories(root); });
    }
    r.Run(rounds);
    const char* names[3] = {"O_CREAT|O_EXCL", "O_TMPFILE + linkat", "temporary + renameat"};
    std::printf("%d files of %zu bytes in folders of %d, %d rounds, medians\n", files, kData.size(), kFilesPerFolder,
                rounds);
    for (int k = 0; k < 3; ++k)
        std::printf("%-22s %7.1f us per file  %6.2f x the direct creation\n", names[k],
                    r.MedianSeconds(contender[k]) / files * 1e6, r.MedianRatio(contender[k], contender[0]));
    for (int k = 0; k < 3; ++k) fs::remove_all(work + "/tree" + std::to_string(k));
    return 0;
}
