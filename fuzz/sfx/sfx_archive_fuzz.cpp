// Reads arbitrary bytes as the archive appended to a self-extractor and treats
// every entry as the program's test does: name made safe, password checked,
// data expanded without output.
#include <cstdint>
#include <string>

#include "entry_paths.h"
#include "member_expander.h"
#include "passwords.h"
#include "sfx/memory_source.h"
#include "sfx/zip_layout.h"

namespace {

// Expanding gigabytes a hostile entry declares proves nothing more than a few MiB.
constexpr std::uint32_t kLargestExpanded = 1u << 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sfx::MemorySource source(std::string(reinterpret_cast<const char*>(data), size));
    sfx::Layout layout;
    if (!sfx::ReadLayout(source, layout).ok()) return 0;
    (void)sfx::DisplayComment(layout);
    for (const sfx::Entry& e : layout.entries) {
        (void)sfx::DisplayName(e);
        (void)sfx::SafeRelativePath(sfx::DecodedName(e), sfx::NameRules::kWindows);
        (void)sfx::ExtendedModificationTime(e);
        if (e.IsDirectory() || !sfx::EntryExpandable(e, sfx::StubForm::kFull) || e.size > kLargestExpanded) continue;
        if (e.Encrypted()) (void)sfx::PasswordOpens(source, e, "pw");
        (void)sfx::ExpandEntry(source, e, "pw", nullptr);
    }
    return 0;
}
