#include "zip_members.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace unpack_test {
namespace {

std::uint32_t Le(const Bytes& b, std::size_t at, int width) {
    if (at + width > b.size()) throw std::runtime_error("archive too short");
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

}  // namespace

std::vector<ZipMember> ReadZipMembers(const Bytes& archive) {
    if (archive.size() < 22) throw std::runtime_error("not an archive");
    std::size_t end = archive.size() - 22;
    while (Le(archive, end, 4) != 0x06054b50) {
        if (end == 0) throw std::runtime_error("no end record");
        --end;
    }
    const std::uint32_t count = Le(archive, end + 10, 2);
    std::size_t at = Le(archive, end + 16, 4);
    std::vector<ZipMember> members;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Le(archive, at, 4) != 0x02014b50) throw std::runtime_error("bad central header");
        ZipMember m;
        m.flags = static_cast<std::uint16_t>(Le(archive, at + 8, 2));
        m.method = static_cast<std::uint16_t>(Le(archive, at + 10, 2));
        m.crc = Le(archive, at + 16, 4);
        m.packedSize = Le(archive, at + 20, 4);
        m.size = Le(archive, at + 24, 4);
        const std::uint32_t nameLen = Le(archive, at + 28, 2), extraLen = Le(archive, at + 30, 2),
                            commentLen = Le(archive, at + 32, 2);
        const std::size_t local = Le(archive, at + 42, 4);
        m.name.assign(archive.begin() + static_cast<std::ptrdiff_t>(at + 46),
                      archive.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLen));
        at += 46 + nameLen + extraLen + commentLen;
        if (Le(archive, local, 4) != 0x04034b50) throw std::runtime_error("bad local header");
        const std::size_t data = local + 30 + Le(archive, local + 26, 2) + Le(archive, local + 28, 2);
        if (data + m.packedSize > archive.size()) throw std::runtime_error("member past the end");
        m.data.assign(archive.begin() + static_cast<std::ptrdiff_t>(data),
                      archive.begin() + static_cast<std::ptrdiff_t>(data + m.packedSize));
        members.push_back(std::move(m));
    }
    return members;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

int RunProgram(const std::vector<std::string>& argv, const std::string& workDir) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/unpack-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace unpack_test
