// How many workers "every core" means: the cores this process may run on.
#pragma once

namespace engine {

// The cores of this process's CPU affinity (taskset narrows them); at least 1.
unsigned UsableCores();

}  // namespace engine
