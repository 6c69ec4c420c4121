// Random bytes for encryption headers and salts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Fills `data` from the kernel's generator, never from a clock seed, so two
// headers made in the same second differ. False when it gave nothing.
bool RandomBytes(std::uint8_t* data, std::size_t size);

}  // namespace engine
