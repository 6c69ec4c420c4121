// tarvo-cli list ARCHIVE [-1]: one tab-separated line per entry, catalogue
// order, or the stored names alone.
#include <cstdio>
#include <string>

#include "archive_access.h"
#include "commands.h"
#include "engine/attribute_text.h"
#include "engine/zip_file.h"
#include "entry_selection.h"

namespace cli {
namespace {

// "/" separators; control characters would break the line format.
std::string ListedName(std::string name) {
    for (char& c : name) {
        if (c == '\\') c = '/';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return name;
}

}  // namespace

int RunList(const Options& options) {
    const ArchiveOperand archive(options.operands[0], ArchiveOperand::Use::Read);
    if (!archive.Ok()) return kExitUsage;
    engine::TZipFile zip;
    if (!OpenArchive(zip, archive.Path())) return kExitUsage;
    // -1: the names as stored, as operands name the entries (a name in
    // another character set than UTF-8 in its own bytes).
    const bool namesOnly = options.Has("names-only");

    std::string out;
    char crc[16];
    for (std::size_t i = 0; i < zip.Count(); ++i) {
        if (namesOnly) {
            out += ListedName(OperandName(zip, i));
            out += '\n';
            continue;
        }
        std::snprintf(crc, sizeof crc, "%08x", zip.EntryCrc(i));
        out += std::to_string(i);
        out += '\t';
        out += ListedName(zip.EntryName(i));
        out += '\t';
        out += std::to_string(zip.EntrySize(i));
        out += '\t';
        out += std::to_string(zip.EntryPackedSize(i));
        out += '\t';
        out += zip.EntryMethodName(i);
        out += '\t';
        out += zip.EntryDateText(i);
        out += '\t';
        out += zip.EntryTimeText(i);
        out += '\t';
        out += engine::AttributeText(zip.EntryEncrypted(i), zip.EntryAttributes(i));
        out += '\t';
        out += crc;
        out += '\n';
        if (out.size() >= 1 << 16) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    bool complete = zip.CatalogueValid;
    zip.Close();
    if (std::fflush(stdout) != 0) return kExitFailed;
    return complete ? kExitOk : kExitFailed;
}

}  // namespace cli
