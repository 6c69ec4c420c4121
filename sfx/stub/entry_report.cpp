#include "entry_report.h"

namespace sfx {

std::string UnexpandableReason(const Entry& entry, StubForm form) {
    if (EntryExpandable(entry, form)) return {};
    if (entry.flags & 0x40) return "strong encryption is not supported";
    return "compression method " + std::to_string(entry.method) + " is not supported";
}

std::string ExpandFailure(ExpandStatus status, const Entry& entry) {
    switch (status) {
    case ExpandStatus::kOk: return "OK";
    case ExpandStatus::kCrcMismatch:
        return entry.Encrypted() ? "CRC error (damaged, or a wrong password)" : "CRC error (the data is damaged)";
    case ExpandStatus::kDamaged:
        return entry.Encrypted() ? "damaged data (or a wrong password)" : "damaged data (it does not expand whole)";
    case ExpandStatus::kReadFailed: return "read error in the program's own file";
    case ExpandStatus::kWriteFailed: return "write error";
    case ExpandStatus::kNoMemory: return "not enough memory";
    }
    return "error";
}

}  // namespace sfx
