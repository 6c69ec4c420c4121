// tarvo-cli add against zip, the same input in the same run, as ratios:
// a 60 MB text file at level 6 (and zip at the level that gives the size
// tarvo-cli got), and a tree of 20,000 small files.
//   bench_add [WORKDIR]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

double Seconds(const std::vector<std::string>& argv, const std::string& dir) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) ::waitpid(pid, &status, 0);
    auto end = std::chrono::steady_clock::now();
    fs::current_path(old);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    return std::chrono::duration<double>(end - start).count();
}

// Best of three, the archive removed before each run.
double Best(const std::vector<std::string>& argv, const std::string& dir, const std::string& archive) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        fs::remove(archive);
        best = std::min(best, Seconds(argv, dir));
    }
    return best;
}

std::string Text(std::size_t size) {
    const char* words[] = {"archive ", "entry ", "deflate ", "header ", "central ", "record\n", "stub ",
                           "window ", "directory ", "compress ", "level ", "table\n", "the ", "of ", "and "};
    std::string out;
    out.reserve(size);
    unsigned seed = 12345;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        out += words[(seed >> 16) % 15];
        if ((seed >> 8) % 97 == 0) out += std::to_string(seed % 100000);
    }
    out.resize(size);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = argc > 1 ? argv[1] : (fs::temp_directory_path() / "tarvo-bench-add").string();
    fs::create_directories(work);
    const std::string cli = TARVO_CLI_PATH;

    const std::string big = work + "/big.txt";
    if (!fs::exists(big) || fs::file_size(big) != 60u << 20) std::ofstream(big, std::ios::binary) << Text(60u << 20);
    const std::string ta = work + "/t.zip", za = work + "/z.zip";
    double tarvo6 = Best({cli, "add", ta, big, "--no-paths", "--level", "6"}, work, ta);
    auto tarvoSize = fs::file_size(ta);
    double zip6 = Best({"zip", "-q", "-6", "-j", za, big}, work, za);
    auto zipSize = fs::file_size(za);
    std::printf("60 MB text, level 6: tarvo-cli %.2f s (%ju bytes), zip -6 %.2f s (%ju bytes), time ratio %.2f\n",
                tarvo6, static_cast<std::uintmax_t>(tarvoSize), zip6, static_cast<std::uintmax_t>(zipSize),
                tarvo6 / zip6);
    // The zip level whose output is closest to tarvo-cli's size.
    int closest = 6;
    std::uintmax_t bestDiff = ~std::uintmax_t{0};
    for (int level = 1; level <= 9; ++level) {
        fs::remove(za);
        Seconds({"zip", "-q", "-" + std::to_string(level), "-j", za, big}, work);
        std::uintmax_t size = fs::file_size(za);
        std::uintmax_t diff = size > tarvoSize ? size - tarvoSize : tarvoSize - size;
        if (diff < bestDiff) bestDiff = diff, closest = level;
    }
    double zipSame = Best({"zip", "-q", "-" + std::to_string(closest), "-j", za, big}, work, za);
    std::printf("same size: zip -%d %.2f s (%ju bytes), time ratio %.2f\n", closest, zipSame,
                static_cast<std::uintmax_t>(fs::file_size(za)), tarvo6 / zipSame);

    const std::string tree = work + "/tree";
    if (!fs::exists(tree + "/d199/f099.txt")) {
        for (int d = 0; d < 200; ++d) {
            char dir[32];
            std::snprintf(dir, sizeof dir, "/d%03d", d);
            fs::create_directories(tree + dir);
            for (int f = 0; f < 100; ++f) {
                char name[32];
                std::snprintf(name, sizeof name, "/f%03d.txt", f);
                std::ofstream(tree + dir + name, std::ios::binary) << Text(200 + (d * 100 + f) % 3000);
            }
        }
    }
    double tarvoTree = Best({cli, "add", ta, "tree", "--recurse", "--level", "6"}, work, ta);
    double zipTree = Best({"zip", "-q", "-r", "-6", za, "tree"}, work, za);
    std::printf("20,000 files: tarvo-cli %.2f s (%ju bytes), zip -r %.2f s (%ju bytes), time ratio %.2f\n",
                tarvoTree, static_cast<std::uintmax_t>(fs::file_size(ta)), zipTree,
                static_cast<std::uintmax_t>(fs::file_size(za)), tarvoTree / zipTree);
    fs::remove(ta);
    fs::remove(za);
    return 0;
}
