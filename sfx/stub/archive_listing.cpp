#include "archive_listing.h"

#include "entry_report.h"
#include "member_expander.h"
#include "passwords.h"
#include "sfx/console.h"

namespace sfx {
namespace {

// The columns are laid out here rather than by printf, whose Windows form
// would bring a formatter of its own into the program.
std::string Padded(std::string text, std::size_t width, bool right) {
    if (text.size() < width) text.insert(right ? 0 : text.size(), width - text.size(), ' ');
    return text;
}

std::string Digits(unsigned value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

std::string Row(const std::string& length, const std::string& packed, const std::string& method,
                const std::string& date, const std::string& time, const std::string& name) {
    return Padded(length, 10, true) + " " + Padded(packed, 10, true) + "  " + Padded(method, 12, false) + " " +
           Padded(date, 10, false) + " " + Padded(time, 5, false) + "  " + name + "\n";
}

std::string Files(unsigned long long n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

int ListArchive(const Layout& layout) {
    console::Out(Row("Length", "Packed", "Method", "Date", "Time", "Name") +
                 Row("------", "------", "------", "----", "----", "----"));
    unsigned long long total = 0, packed = 0, files = 0;
    bool anyEncrypted = false;
    for (const Entry& e : layout.entries) {
        anyEncrypted |= e.Encrypted();
        const std::string method = std::string(MethodName(e.method, e.flags)) + (e.Encrypted() ? "*" : "");
        const std::string date =
            Digits(1980u + (e.date >> 9), 4) + "-" + Digits((e.date >> 5) & 15u, 2) + "-" + Digits(e.date & 31u, 2);
        const std::string time = Digits(e.time >> 11, 2) + ":" + Digits((e.time >> 5) & 63u, 2);
        console::Out(Row(std::to_string(e.size), std::to_string(e.packedSize), method, date, time, DisplayName(e)));
        total += e.size;
        packed += e.packedSize;
        if (!e.IsDirectory()) ++files;
    }
    console::Out(Row("------", "------", "", "", "", "----") +
                 Row(std::to_string(total), std::to_string(packed), "", "", "", Files(files)));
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
        std::string problem = UnexpandableReason(e, StubForm::kFull);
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
        console::Out("No errors in " + Files(tested) + ".\n");
    else
        console::Out(std::to_string(failed) + " of " + Files(tested) + " failed.\n");
    return failed == 0 ? 0 : 1;
}

}  // namespace sfx
