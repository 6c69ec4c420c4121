#include "password_source.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/bounded_read.h"

namespace cli {
namespace {

// Far beyond any password the prompt takes, far below anything harmful.
constexpr std::size_t kMaxPasswordLine = 4096;

std::optional<platform::WipedPassword> FirstLine(platform::ReadOutcome outcome, platform::WipedPassword read,
                                                 const std::string& source) {
    std::string& text = read.text;
    if (outcome == platform::ReadOutcome::Failed) {
        std::fprintf(stderr, "tarvo-cli: cannot read the password from %s\n", source.c_str());
        return std::nullopt;
    }
    const auto end = text.find('\n');
    if (end == std::string::npos && outcome == platform::ReadOutcome::TooLarge) {
        std::fprintf(stderr, "tarvo-cli: the password in %s is longer than %zu bytes\n", source.c_str(),
                     kMaxPasswordLine);
        return std::nullopt;
    }
    if (end != std::string::npos) text.resize(end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return read;
}

}  // namespace

std::optional<platform::WipedPassword> GivenPassword(const Options& options, const std::string& name) {
    if (auto given = options.Value(name)) return platform::WipedPassword(*given);
    if (auto file = options.Value(name + "-file")) {
        platform::WipedPassword read;
        auto outcome = platform::ReadFileBounded(*file, kMaxPasswordLine, read.text);
        return FirstLine(outcome, std::move(read), "\"" + *file + "\"");
    }
    if (auto fd = options.Value(name + "-fd")) {
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(fd->c_str(), &end, 10);
        platform::WipedPassword read;
        auto outcome = platform::ReadOutcome::Failed;
        if (!fd->empty() && *end == '\0' && errno == 0 && number >= 0 && number <= INT_MAX)
            outcome = platform::ReadLineBounded(static_cast<int>(number), kMaxPasswordLine, read.text);
        return FirstLine(outcome, std::move(read), "descriptor " + *fd);
    }
    if (name == "password")
        if (const char* env = std::getenv("TARVO_PASSWORD")) return platform::WipedPassword(env);
    return platform::WipedPassword();
}

}  // namespace cli
