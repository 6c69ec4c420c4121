// The 0x9901 field of AES entries and what it changes in an entry's headers.
#include "engine/aes_format.h"

#include "engine/byte_order.h"

namespace engine {
namespace {

constexpr std::uint16_t kAesVendorId = 0x4541;  // "AE"
constexpr std::size_t kAesFieldDataSize = 7;

}  // namespace

std::optional<AesField> FindAesField(std::string_view extra) {
    auto data = FindExtraBlock(extra, kAesExtraId);
    if (!data || data->size() < kAesFieldDataSize) return std::nullopt;
    auto* p = reinterpret_cast<const std::uint8_t*>(data->data());
    AesField field;
    field.vendorVersion = GetLe16(p);
    field.strength = p[4];
    field.method = GetLe16(p + 5);
    if (GetLe16(p + 2) != kAesVendorId || (field.vendorVersion != kAesVendorAe1 && field.vendorVersion != kAesVendorAe2) ||
        field.strength < 1 || field.strength > 3)
        return std::nullopt;
    return field;
}

std::optional<AesField> AesFieldOf(const TZipEntry& entry) {
    if (entry.Central.method != kMethodAes) return std::nullopt;
    return FindAesField(entry.Extra());
}

std::size_t AesSaltSize(std::uint8_t strength) { return 4 + 4 * std::size_t{strength}; }

std::size_t AesKeySize(std::uint8_t strength) { return 8 + 8 * std::size_t{strength}; }

std::uint32_t AesOverhead(std::uint8_t strength) {
    return static_cast<std::uint32_t>(AesSaltSize(strength) + kAesVerifierSize + kAesCodeSize);
}

std::uint16_t ExpandedMethod(const TZipEntry& entry) {
    auto field = AesFieldOf(entry);
    return field ? field->method : entry.Central.method;
}

bool StoresCrc(const TZipEntry& entry) {
    auto field = AesFieldOf(entry);
    return !field || field->vendorVersion == kAesVendorAe1;
}

bool UsesStrongEncryption(const TZipEntry& entry) {
    if (entry.Central.method == kMethodAes) return !AesFieldOf(entry);
    return entry.Central.flags & kFlagStrongEncryption;
}

std::string AesFieldBlock(const AesField& field) {
    std::uint8_t block[kAesExtraBlockSize];
    PutLe16(block, kAesExtraId);
    PutLe16(block + 2, static_cast<std::uint16_t>(kAesFieldDataSize));
    PutLe16(block + 4, field.vendorVersion);
    PutLe16(block + 6, kAesVendorId);
    block[8] = field.strength;
    PutLe16(block + 9, field.method);
    return std::string(reinterpret_cast<const char*>(block), sizeof block);
}

void PrepareAesEntry(TZipEntry& entry) {
    std::string extra = WithoutExtraBlock(entry.Extra(), kAesExtraId);
    // The field must fit; the others give way to it.
    if (extra.size() + kAesExtraBlockSize > 0xFFFF) extra.clear();
    entry.SetExtra(extra + AesFieldBlock(AesField{}));
    entry.Central.extraLength = static_cast<std::uint16_t>(entry.Extra().size());
}

bool IsAesEntry(const TZipEntry& entry) { return FindAesField(entry.Extra()).has_value(); }

void SealAesEntry(TZipEntry& entry) {
    CentralHeader& c = entry.Central;
    auto field = FindAesField(entry.Extra());
    if (!field || c.method == kMethodAes) return;
    field->method = c.method;
    entry.SetExtra(WithoutExtraBlock(entry.Extra(), kAesExtraId) + AesFieldBlock(*field));
    c.extraLength = static_cast<std::uint16_t>(entry.Extra().size());
    c.method = kMethodAes;
    c.flags |= kFlagEncrypted;
    if (field->vendorVersion == kAesVendorAe2) c.crc32 = 0;
    c.versionNeeded = kVersionNeededAes;
    c.versionMadeBy = kVersionNeededAes;
}

void DropAesField(TZipEntry& entry) {
    CentralHeader& c = entry.Central;
    if (auto field = AesFieldOf(entry)) c.method = field->method;
    entry.SetExtra(WithoutExtraBlock(entry.Extra(), kAesExtraId));
    c.extraLength = static_cast<std::uint16_t>(entry.Extra().size());
    if (c.versionNeeded == kVersionNeededAes) c.versionNeeded = kVersionNeeded;
}

}  // namespace engine
