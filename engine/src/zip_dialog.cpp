// Messages from the codec libraries during a call.
#include "engine/zip_dialog.h"

#include "engine/zip_file.h"

namespace engine {

platform::LRESULT TZipDialog::WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) {
    switch (msg) {
    case UM_PROGRESS:
        zip_.Step("", static_cast<std::uint16_t>(wParam), 100);
        return 0;
    case UM_READBLOCK:
    case UM_WRITEBLOCK:
        // Block transfers arrive with the codec bridge; until then a request fails.
        if (IOBLOCK* block = IoBlockFrom(lParam)) block->cbDone = -1;
        return 0;
    default:
        return 0;
    }
}

}  // namespace engine
