// Arguments shared by the commands that put files into an archive (add, span).
#pragma once

#include <cstdint>
#include <optional>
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

// Offsets within a piece are 32 bits wide.
inline constexpr std::uint64_t kLargestPiece = 0xFFFFFFFFu;

// --split SIZE into `size` (left as it is when the option is absent): digits
// with an optional k, m or g (KiB, MiB, GiB), from 64 KiB to kLargestPiece
// bytes; false for anything else.
bool ParseSplitSize(const Options& options, std::uint64_t& size);

// The files the operands after the archive name give, as the user typed them
// (relative ones stay relative; a:NAME is a diskette path): a file as it is, a
// directory listed with --masks (default *.*), --recurse, --hidden and
// --symlinks; then without what --exclude patterns match. Each operand that
// names nothing is said on stderr, so are the links a walk followed or left
// out and how many hidden files it left out. Nothing, after "No files found !",
// when no file at all came of them.
struct OperandFiles {
    engine::FileList files;
    bool everyOperandFound = true;
};
std::optional<OperandFiles> ListOperandFiles(const Options& options);

// Says every file the last add of `zip` did not store; true when it stored all.
bool ReportNotAdded(const engine::TZipFile& zip);

}  // namespace cli
