#include "archive_listing.h"

#include <cstdarg>
#include <cstdio>

#include "entry_report.h"
#include "member_expander.h"
#include "passwords.h"
#include "sfx/console.h"

namespace sfx {
namespace {

std::string DateTime(const Entry& e) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980u + (e.date >> 9), (e.date >> 5) & 15u,
                  e.date & 31u, e.time >> 11, (e.time >> 5) & 63u);
    return text;
}

std::string Line(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

int ListArchive(const Layout& layout) {
    console::Out("    Length     Packed  Method       Date       Time   Name\n"
                 "----------  ---------  -----------  ---------------- ----\n");
    unsigned long long total = 0, packed = 0;
    std::size_t files = 0;
    bool anyEncrypted = false;
    for (const Entry& e : layout.entries) {
        const char* mark = e.Encrypted() ? "*" : " ";
        anyEncrypted |= e.Encrypted();
        console::Out(Line("%10lu %10lu  %-11s%s %s %s\n", static_cast<unsigned long>(e.size),
                          static_cast<unsigned long>(e.packedSize), MethodName(e.method, e.flags), mark,
                          DateTime(e).c_str(), DisplayName(e).c_str()));
        total += e.size;
        packed += e.packedSize;
        if (!e.IsDirectory()) ++files;
    }
    console::Out(Line("----------  ---------                                ----\n"
                      "%10llu %10llu                                %llu file%s\n",
                      total, packed, static_cast<unsigned long long>(files), files == 1 ? "" : "s"));
    if (anyEncrypted) console::Out("* encrypted\n");
    return 0;
}

int TestArchive(ByteSource& source, const Layout& layout) {
    PasswordBook passwords;
    std::size_t tested = 0, failed = 0;
    for (const Entry& e : layout.entries) {
        if (e.IsDirectory() || e.IsVolumeLabel()) continue;
        const std::string name = DisplayName(e);
        ++tested;
        std::string problem = UnexpandableReason(e);
        const std::string* password = nullptr;
        if (problem.empty() && e.Encrypted() && !(password = passwords.For(source, e, name)))
            problem = "no password, not tested";
        if (problem.empty()) {
            const ExpandStatus status = ExpandEntry(source, e, password ? *password : std::string(), nullptr);
            if (status != ExpandStatus::kOk) problem = ExpandFailure(status, e);
        }
        if (problem.empty()) {
            console::Out("    testing: " + name + "  OK\n");
        } else {
            ++failed;
            console::Out("    testing: " + name + "  " + problem + "\n");
        }
    }
    if (failed == 0)
        console::Out(Line("No errors in %llu file%s.\n", static_cast<unsigned long long>(tested), tested == 1 ? "" : "s"));
    else
        console::Out(Line("%llu of %llu file%s failed.\n", static_cast<unsigned long long>(failed),
                          static_cast<unsigned long long>(tested), tested == 1 ? "" : "s"));
    return failed == 0 ? 0 : 1;
}

}  // namespace sfx
