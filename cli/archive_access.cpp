#include "archive_access.h"

#include <cstdio>

#include "command_table.h"
#include "commands.h"
#include "entry_selection.h"
#include "platform/msgbox.h"
#include "terminal_text.h"

namespace cli {

int UsageError(const Options& options, const std::string& why) {
    std::fprintf(stderr, "tarvo-cli: %s\n", why.c_str());
    if (const CommandSpec* command = FindCommand(options.command))
        std::fprintf(stderr, "%s\n", UsageLine(*command).c_str());
    return kExitUsage;
}

void ErrorBox(const std::string& text) { ::MessageBox(nullptr, text, "Tarvo 1.8 [Error]", MB_OK | MB_ICONSTOP); }

bool OpenArchive(engine::TZipFile& zip, const std::string& path) { return zip.Open(path) && zip.IsOpen; }

bool RefusesSpanned(const engine::TZipFile& zip) {
    if (!zip.Spanned) return false;
    std::fprintf(stderr, "Cannot update Spanned file !\n");
    return true;
}

bool RefusesDamagedDirectory(const engine::TZipFile& zip) {
    if (zip.CatalogueValid) return false;
    std::fprintf(stderr, "tarvo-cli: the central directory is damaged; rebuild the archive first\n");
    return true;
}

bool RefusesUpdate(const engine::TZipFile& zip) { return RefusesSpanned(zip) || RefusesDamagedDirectory(zip); }

std::optional<std::vector<std::size_t>> SelectedEntries(const engine::TZipFile& zip, const Options& options,
                                                        bool& complete) {
    const std::vector<std::string> named(options.operands.begin() + 1, options.operands.end());
    const std::optional<std::string> masks = options.Value("masks");
    Selection selection = SelectEntries(zip, named, masks);
    for (const std::string& operand : selection.unmatched)
        std::fprintf(stderr, "tarvo-cli: %s: no such entry in the archive\n", Printable(operand, false).c_str());
    complete = selection.unmatched.empty();
    // Every entry of an archive that has none is no entry asked for in vain.
    if (selection.indices.empty() && (!named.empty() || masks)) {
        ErrorBox("No files found !");
        return std::nullopt;
    }
    return std::move(selection.indices);
}

}  // namespace cli
