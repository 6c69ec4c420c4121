#include "ArchiveEngine.h"

ArchiveEngineFactory& EngineFactory() {
    static ArchiveEngineFactory factory;
    return factory;
}
