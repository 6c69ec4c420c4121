// Telling a wrong password before an encrypted entry is expanded.
#pragma once

#include <string>

#include "engine/zip_records.h"
#include "platform/files.h"

namespace engine {

// Whether `password` opens the traditionally encrypted entry `central`: the
// last byte of its decrypted 12-byte encryption header is the entry's check
// byte. Writers take that byte from the CRC, or from the DOS time when the
// CRC follows the data in a descriptor; either is accepted, so a wrong
// password passes this test about once in 128 and is then caught by the CRC.
// The header is read at the current position of `archive`, which is left
// there. True when the header cannot be read whole from this file (a diskette
// change, damage): the expansion then decides.
bool PasswordOpensEntry(HFILE archive, const CentralHeader& central, const std::string& password);
// The same test on the 12 header bytes as they are stored (they are decrypted in place).
bool PasswordOpensHeader(std::uint8_t* header, const CentralHeader& central, const std::string& password);

}  // namespace engine
