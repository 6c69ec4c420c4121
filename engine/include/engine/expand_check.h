// Whether an entry's data can be read here at all. An entry that cannot be
// expanded (strong encryption other than AES, a method the decompression
// library does not have) would come out as nothing, with a CRC of 0 that an
// AE-2 entry does not even store; one whose form no writer of the format
// defines cannot be checked by any reader. Every reader of entry data refuses
// the first kind by name, every rewrite the second.
#pragma once

#include <optional>
#include <string>

#include "engine/zip_entry.h"

namespace engine {

// "Strong encryption is not supported : NAME !" or "Compression method not
// supported (N) : NAME !" (NAME with "/" separators); nothing when the entry can be expanded.
std::optional<std::string> UnexpandableText(const TZipEntry& entry);

// The same texts for an entry whose encryption or method the format does not
// define (a damaged or unknown AES field, method 77): nothing for every other,
// also one that other tools expand and this program does not (PPMd).
std::optional<std::string> UnknownFormText(const TZipEntry& entry);

}  // namespace engine
