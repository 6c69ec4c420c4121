#include "WindowSeams.h"

WindowCommandHooks& WindowCommands() {
    static WindowCommandHooks hooks;
    return hooks;
}
