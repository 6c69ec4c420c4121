// Test hook of the file handles: makes chosen writes short and chosen reads fail,
// so that "disk full" and damaged-medium paths are exercised without real media;
// reports less free space than there is; and ends the process without warning
// at a chosen change of the file system, as a kill -9 would.
#pragma once

#include <cstdint>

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
// The n-th write from now and every one after it moves nothing: a medium that
// fills up in the middle of a transfer.
void FailWritesFrom(int n);
// Free space queries answer at most `bytes`.
void LimitFreeSpace(std::uint64_t bytes);
// The process sends itself SIGKILL just before the n-th change of the file
// system from now (a write reaching a file, a create, truncate, rename or
// delete). Meant for a forked child whose parent then looks at what is left.
void KillAtChange(int n);
// Changes of the file system made since the process started.
long ChangesMade();
void Reset();

// Clears every fault when it goes out of scope.
struct ScopedFaults {
    ScopedFaults() = default;
    ScopedFaults(const ScopedFaults&) = delete;
    ScopedFaults& operator=(const ScopedFaults&) = delete;
    ~ScopedFaults() { Reset(); }
};

// Used by the handle layer: how many of `requested` bytes a write may move,
// whether a read on `file` fails, the free space to report, and the point just
// before each change of the file system.
long AllowedWrite(long requested);
bool ReadFails(HFILE file);
std::uint64_t ReportedFreeSpace(std::uint64_t actual);
void BeforeChange();
// True while a short write or a failed read is armed.
bool DataFaultsArmed();

}  // namespace platform::faults
