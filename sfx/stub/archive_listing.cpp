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
    const char* row = "%10s %10s  %-12s %-10s %-5s  %s\n";
    console::Out(Line(row, "Length", "Packed", "Method", "Date", "Time", "Name") +
                 Line(row, "------", "------", "------", "----", "----", "----"));
    unsigned long long total = 0, packed = 0, files = 0;
    bool anyEncrypted = false;
    for (const Entry& e : layout.entries) {
        anyEncrypted |= e.Encrypted();
        const std::string method = std::string(MethodName(e.method, e.flags)) + (e.Encrypted() ? "*" : "");
        const std::string when = DateTime(e);
        console::Out(Line(row, std::to_string(e.size).c_str(), std::to_string(e.packedSize).c_str(), method.c_str(),
                          when.substr(0, 10).c_str(), when.substr(11).c_str(), DisplayName(e).c_str()));
        total += e.size;
        packed += e.packedSize;
        if (!e.IsDirectory()) ++files;
    }
    const std::string count = std::to_string(files) + (files == 1 ? " file" : " files");
    console::Out(Line(row, "------", "------", "", "", "", "----") +
                 Line(row, std::to_string(total).c_str(), std::to_string(packed).c_str(), "", "", "", count.c_str()));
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
