// AES-encrypted entries as they are stored: method 99 in the headers, the real
// method in a 0x9901 extra field, and around the data a salt with a password
// verifier in front and a 10-byte authentication code behind. AE-1 entries keep
// their CRC; AE-2 entries store 0 and rely on the authentication code alone.
// Also the other strong encryption of the format, which is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/zip_entry.h"

namespace engine {

inline constexpr std::uint16_t kAesExtraId = 0x9901;
inline constexpr std::size_t kAesExtraBlockSize = 11;  // id, length, 7 bytes of data
inline constexpr std::uint16_t kAesVendorAe1 = 1;
inline constexpr std::uint16_t kAesVendorAe2 = 2;
inline constexpr std::uint8_t kAesStrength256 = 3;
inline constexpr std::size_t kAesVerifierSize = 2;
inline constexpr std::size_t kAesCodeSize = 10;
// What readers must support for an AES entry (5.1).
inline constexpr std::uint8_t kVersionNeededAes = 51;

// The data of a 0x9901 field.
struct AesField {
    std::uint16_t vendorVersion = kAesVendorAe2;  // 1 AE-1, 2 AE-2
    std::uint8_t strength = kAesStrength256;      // 1, 2, 3: AES-128, -192, -256
    std::uint16_t method = 0;                     // the compression method of the data
};

// The 0x9901 field of an extra field, when there is a sound one (vendor
// version 1 or 2, vendor "AE", strength 1 to 3).
std::optional<AesField> FindAesField(std::string_view extra);
// The field of an AES entry: method 99 and a sound field in its central extra field.
std::optional<AesField> AesFieldOf(const TZipEntry& entry);

// Salt, key and stored overhead (salt, verifier and code) by strength 1 to 3.
std::size_t AesSaltSize(std::uint8_t strength);
std::size_t AesKeySize(std::uint8_t strength);
std::uint32_t AesOverhead(std::uint8_t strength);

// The compression method the data of an entry has once decrypted: an AES
// entry's real method, any other entry's own.
std::uint16_t ExpandedMethod(const TZipEntry& entry);
// False for AE-2 entries, whose CRC field holds 0 instead of the CRC.
bool StoresCrc(const TZipEntry& entry);
// Encryption that is not AES and not the traditional cipher: flag bit 6, or
// method 99 without a sound 0x9901 field.
bool UsesStrongEncryption(const TZipEntry& entry);

// The 11 bytes of a 0x9901 block holding `field`.
std::string AesFieldBlock(const AesField& field);

// Marks a new entry for AES-256: its extra field gets the AE-2 field (the
// method in it is filled in by SealAesEntry). Done before its local header is
// written, since the field comes before the data.
void PrepareAesEntry(TZipEntry& entry);
// True for an entry prepared so (or read as AES).
bool IsAesEntry(const TZipEntry& entry);
// Once the entry's method, CRC and sizes are final: the method moves into the
// field and the header says 99, the CRC becomes 0 (AE-2) and the versions
// needed and made by 5.1. An entry sealed already is left alone.
void SealAesEntry(TZipEntry& entry);
// An entry stored again without AES: the field goes, the real method comes back.
void DropAesField(TZipEntry& entry);

}  // namespace engine
