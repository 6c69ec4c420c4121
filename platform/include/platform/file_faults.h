// Test hook of the file handles: makes chosen writes short and chosen reads fail,
// so that "disk full" and damaged-medium paths are exercised without real media.
#pragma once

#include "platform/files.h"

namespace platform::faults {

// The n-th write from now (1 = the next one) moves only `bytes` bytes (0 allowed).
void ShortWriteAt(int n, long bytes);
// Every write from now on moves nothing: a full disk.
void FailAllWrites();
// Every read on this handle returns -1.
void FailReadsOn(HFILE file);
// The n-th read from now (any handle) returns -1.
void FailReadAt(int n);
void Reset();

// Clears every fault when it goes out of scope.
struct ScopedFaults {
    ScopedFaults() = default;
    ScopedFaults(const ScopedFaults&) = delete;
    ScopedFaults& operator=(const ScopedFaults&) = delete;
    ~ScopedFaults() { Reset(); }
};

// Used by the handle layer: how many of `requested` bytes a write may move, and
// whether a read on `file` fails.
long AllowedWrite(long requested);
bool ReadFails(HFILE file);

}  // namespace platform::faults
