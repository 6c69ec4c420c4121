// Expanding one entry with the decompression library: the library reads the
// entry's data and writes what it expands through the window messages that
// this module answers.
#pragma once

#include <string>

#include "sfx/zip_layout.h"

namespace sfx {

// Where expanded bytes go (nothing when only testing).
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual bool Write(const void* data, std::size_t size) = 0;
};

enum class ExpandStatus {
    kOk,
    kCrcMismatch,   // damaged data or a wrong password
    kDamaged,       // data that did not decode whole (or a wrong password)
    kReadFailed,    // the program's own file could not be read
    kWriteFailed,   // the output refused bytes
    kNoMemory,      // the library could not allocate its blocks
};

// Expands `entry` (whose layout was checked) into `sink`, or only checks it when
// `sink` is null. `password` is used for encrypted entries.
ExpandStatus ExpandEntry(ByteSource& source, const Entry& entry, const std::string& password, OutputSink* sink);

}  // namespace sfx
