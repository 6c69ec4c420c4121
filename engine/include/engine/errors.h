// The engine's one exception: a failed allocation.
#pragma once

#include <stdexcept>

namespace engine {

class ETMemAllocFailed : public std::runtime_error {
public:
    ETMemAllocFailed() : std::runtime_error("Memory allocation failed !") {}
};

}  // namespace engine
