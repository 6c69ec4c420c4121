// One catalogue entry: its central header as stored, and its four texts (the
// name bytes as stored, the extra field, the comment and the display name).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/zip_records.h"
#include "platform/attributes.h"

namespace engine {

// The most bytes a stored name can have: its length field has 16 bits. Names
// are kept whole up to there, in the catalogue as in every record written.
inline constexpr std::size_t kMaxNameBytes = 0xFFFF;

// The texts live in a block that copies of the entry share and nobody
// changes: a catalogue read from a central directory keeps the texts of all
// its entries in one block, and an entry whose texts are set gets a block of
// its own. Copies are cheap and safe on any thread.
struct TZipEntry {
    CentralHeader Central;  // exactly what is written back as the entry's central header

    std::string_view StoredName() const { return Text(kStored); }    // as stored (OEM or UTF-8, "/" separators)
    std::string_view Extra() const { return Text(kExtra); }          // kept and written back unchanged
    std::string_view Comment() const { return Text(kComment); }      // empty when absent
    std::string_view DisplayName() const { return Text(kDisplay); }  // UTF-8, "\" separators, every character

    // Each setter gives the entry a block of its own with the other texts as they were.
    void SetStoredName(std::string_view text) { SetText(kStored, text); }
    void SetExtra(std::string_view text) { SetText(kExtra, text); }
    void SetComment(std::string_view text) { SetText(kComment, text); }
    void SetDisplayName(std::string_view text) { SetText(kDisplay, text); }

    // All four at once, in one block of the entry's own.
    void SetTexts(std::string_view stored, std::string_view extra, std::string_view comment, std::string_view display);

    // Where a text lies in a shared block.
    struct Span {
        std::uint32_t at = 0;
        std::uint32_t length = 0;
    };
    // The texts as parts of `block`, which the entry then shares.
    void ShareTexts(std::shared_ptr<const char[]> block, Span stored, Span extra, Span comment, Span display);

    bool Encrypted() const { return Central.flags & kFlagEncrypted; }
    bool IsVolumeLabel() const { return Central.externalAttributes & platform::FA_VOLUME; }
    // A symbolic link made on Unix: its data is the link's target.
    bool IsSymbolicLink() const {
        return Central.hostSystem == kHostUnix && ((Central.externalAttributes >> 16) & kUnixTypeMask) == kUnixLink;
    }

    static constexpr std::uint8_t kHostUnix = 3;
    static constexpr std::uint32_t kUnixTypeMask = 0170000;
    static constexpr std::uint32_t kUnixLink = 0120000;

private:
    enum Part : std::size_t { kStored, kExtra, kComment, kDisplay, kParts };
    std::string_view Text(Part part) const { return {block_.get() + spans_[part].at, spans_[part].length}; }
    void SetText(Part part, std::string_view text);
    void Own(const std::array<std::string_view, kParts>& texts);

    std::shared_ptr<const char[]> block_;
    std::array<Span, kParts> spans_{};
};

// The display form of stored name bytes: decoded by the bit-11 / Unicode Path /
// host rule, "/" turned into "\", never cut.
std::string DisplayNameFromStored(std::string_view stored, std::uint16_t flags, std::uint8_t hostSystem,
                                  std::string_view extra);
// The same, without building it, for the names of nearly every archive: true
// when the display name is the stored bytes with "\" for "/" (plain ASCII, no
// Unicode Path field to prefer).
bool DisplayNameIsStored(std::string_view stored, std::uint16_t flags, std::string_view extra);

// The name a file made of the entry takes on the host ("\" separators): the
// display name, or for a name made on Unix in another character set than
// UTF-8 (shown with U+FFFD) its stored bytes, as its creator had them.
std::string HostNameOf(const TZipEntry& entry);

// Sets the entry's names from a display name (as the adding code does): the
// stored form in CP437 when possible, else UTF-8 with flag bit 11; name length follows.
void SetEntryName(TZipEntry& entry, const std::string& displayName);

// The part of a display name after its last "\" (empty for directory names).
std::string TitleOf(std::string_view displayName);

}  // namespace engine
