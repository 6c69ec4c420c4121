// A password held for one command. Every call it is passed to takes or fills
// `text`; when it goes (or is moved from), the bytes it held are overwritten
// first, with a store the compiler may not drop, so nothing typed stays behind
// in freed memory.
#pragma once

#include <string.h>

#include <string>
#include <utility>

namespace platform {

class WipedPassword {
public:
    WipedPassword() = default;
    explicit WipedPassword(std::string given) : text(std::move(given)) {}
    // A short text lives inside the string itself and is copied, not moved:
    // the source's copy is wiped here.
    WipedPassword(WipedPassword&& other) noexcept : text(other.text) { other.Wipe(); }
    WipedPassword& operator=(WipedPassword&& other) noexcept {
        if (this != &other) {
            Wipe();
            text = other.text;
            other.Wipe();
        }
        return *this;
    }
    WipedPassword(const WipedPassword&) = delete;
    WipedPassword& operator=(const WipedPassword&) = delete;
    ~WipedPassword() { Wipe(); }

    // Overwrites the whole buffer, also what a shorter text left of a longer
    // one, and empties the text.
    void Wipe() noexcept {
        text.resize(text.capacity());
        explicit_bzero(text.data(), text.size());
        text.clear();
    }

    std::string text;
};

}  // namespace platform
