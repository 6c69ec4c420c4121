// tarvo-cli add against zip, the same input in the same run, as ratios, both at
// level 6 (tarvo-cli's own default is 9): a 60 MB text file (and zip at the
// level that gives the size tarvo-cli got), and a tree of 20,000 small files.
//   bench_add [--tree | --file] [WORKDIR]     (both cases without a choice)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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

struct Timing {
    double wall = 1e9;
    double user = 0;
    double system = 0;
};

double SecondsOf(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

Timing Run(const std::vector<std::string>& argv, const std::string& dir) {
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
    rusage usage {};
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) ::wait4(pid, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    fs::current_path(old);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    return {std::chrono::duration<double>(end - start).count(), SecondsOf(usage.ru_utime), SecondsOf(usage.ru_stime)};
}

double Seconds(const std::vector<std::string>& argv, const std::string& dir) { return Run(argv, dir).wall; }

// Best of three by wall time, the archive removed before each run.
Timing BestRun(const std::vector<std::string>& argv, const std::string& dir, const std::string& archive) {
    Timing best;
    for (int i = 0; i < 3; ++i) {
        fs::remove(archive);
        Timing t = Run(argv, dir);
        if (t.wall < best.wall) best = t;
    }
    return best;
}

double Best(const std::vector<std::string>& argv, const std::string& dir, const std::string& archive) {
    return BestRun(argv, dir, archive).wall;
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
    bool fileCase = true, treeCase = true;
    std::string work = (fs::temp_directory_path() / "tarvo-bench-add").string();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--tree") fileCase = false;
        else if (arg == "--file") treeCase = false;
        else work = arg;
    }
    fs::create_directories(work);
    const std::string cli = TARVO_CLI_PATH;
    const std::string ta = work + "/t.zip", za = work + "/z.zip";
    if (fileCase) {
        const std::string big = work + "/big.txt";
        if (!fs::exists(big) || fs::file_size(big) != 60u << 20)
            std::ofstream(big, std::ios::binary) << Text(60u << 20);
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
    }
    if (treeCase) {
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
        Timing tarvoTree = BestRun({cli, "add", ta, "tree", "--recurse", "--level", "6"}, work, ta);
        Timing zipTree = BestRun({"zip", "-q", "-r", "-6", za, "tree"}, work, za);
        std::printf("20,000 files, level 6: tarvo-cli %.2f s (user %.2f, sys %.2f; %ju bytes), "
                    "zip -r -6 %.2f s (user %.2f, sys %.2f; %ju bytes), time ratio %.2f\n",
                    tarvoTree.wall, tarvoTree.user, tarvoTree.system, static_cast<std::uintmax_t>(fs::file_size(ta)),
                    zipTree.wall, zipTree.user, zipTree.system, static_cast<std::uintmax_t>(fs::file_size(za)),
                    tarvoTree.wall / zipTree.wall);
    }
    fs::remove(ta);
    fs::remove(za);
    return 0;
}
