// Arguments shared by the commands that put files into an archive (add, span).
#pragma once

#include <cstdint>
#include <string>

#include "engine/zip_file.h"
#include "options.h"

namespace cli {

// --level 1|3|6|9 into `level` (left as it is when the option is absent);
// false for any other value.
bool ParseAddLevel(const Options& options, std::uint8_t& level);

// --encryption aes256|traditional into `kind` (left as it is when the option
// is absent); false for any other value.
bool ParseEncryption(const Options& options, engine::EncryptionKind& kind);

// The files the operands after the archive name give, as the user typed them
// (relative ones stay relative; a:NAME is a diskette path): a file as it is, a
// directory listed with --masks (default *.*), --recurse, --hidden and
// --symlinks; then without what --exclude patterns match. Each operand that
// names nothing is said on stderr (false when there was one), so are the links
// a walk followed or left out and how many hidden files it left out.
bool ListOperandFiles(const Options& options, engine::FileList& files);

}  // namespace cli
