#include "sample_inputs.h"

#include <random>

namespace legacy_test {

std::vector<std::uint8_t> TextLike(std::size_t size, unsigned seed) {
    static const char* const kWords[] = {"the ",   "archive ", "member ", "of ",  "window ", "code ",
                                         "and ",   "tree ",    "byte ",   "a ",   "shrunk ", "reduced\r\n",
                                         "data ",  "length ",  "is ",     "to ",  "\x90",    "imploded.\r\n"};
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out;
    while (out.size() < size) {
        const char* w = kWords[rng() % (sizeof kWords / sizeof *kWords)];
        while (*w && out.size() < size) out.push_back(static_cast<std::uint8_t>(*w++));
    }
    return out;
}

std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

std::vector<SampleInput> SampleInputs() {
    std::vector<SampleInput> inputs;
    inputs.push_back({"one byte", {'x'}});
    inputs.push_back({"two bytes", {144, 144}});
    inputs.push_back({"short text", TextLike(40, 1)});
    inputs.push_back({"text", TextLike(20000, 2)});
    inputs.push_back({"noise", Noise(9000, 3)});
    inputs.push_back({"one long run", std::vector<std::uint8_t>(5000, 'r')});

    std::vector<std::uint8_t> zeros(300, 0);
    const auto tail = TextLike(500, 4);
    zeros.insert(zeros.end(), tail.begin(), tail.end());
    inputs.push_back({"leading zeros", zeros});

    std::vector<std::uint8_t> cycle;
    for (int i = 0; i < 3000; ++i) cycle.push_back(static_cast<std::uint8_t>(i * 7 % 256));
    inputs.push_back({"every byte value", cycle});

    std::vector<std::uint8_t> escapes;
    std::mt19937 rng(5);
    for (int i = 0; i < 4000; ++i) escapes.push_back(rng() % 3 ? 144 : static_cast<std::uint8_t>(rng() % 4));
    inputs.push_back({"escape bytes", escapes});

    // Several windows of mixed content: wraps every window, fills the code tables.
    std::vector<std::uint8_t> mixed = TextLike(60000, 6);
    const auto noise = Noise(30000, 7);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    const auto more = TextLike(40000, 8);
    mixed.insert(mixed.end(), more.begin(), more.end());
    inputs.push_back({"mixed large", mixed});
    return inputs;
}

}  // namespace legacy_test
