#include "thread_count.h"

#include <charconv>
#include <string>

#include "engine/usable_cores.h"

namespace cli {

bool ParseThreads(const Options& options, unsigned& threads) {
    const auto value = options.Value("threads");
    if (!value) {
        threads = engine::UsableCores();
        return true;
    }
    unsigned parsed = 0;
    const char* end = value->data() + value->size();
    const auto [at, error] = std::from_chars(value->data(), end, parsed);
    if (error != std::errc() || at != end || parsed < 1 || parsed > kMostThreads) return false;
    threads = parsed;
    return true;
}

}  // namespace cli
