// Window messages between the codec libraries and the program.
//
// A window handle is a pointer to an object with a message procedure, and
// SendMessage is a plain synchronous call into it. The codec libraries use only
// this header and the message box of msgbox.h; they link against nothing else
// of the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Anything that receives window messages derives from this.
class MessageWindow {
public:
    virtual ~MessageWindow() = default;
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

}  // namespace platform

using HWND = platform::MessageWindow*;

inline constexpr platform::UINT WM_USER = 1024;
inline constexpr platform::UINT UM_PROGRESS = WM_USER + 10;   // 1034
inline constexpr platform::UINT UM_READBLOCK = WM_USER + 14;  // 1038
inline constexpr platform::UINT UM_WRITEBLOCK = WM_USER + 15; // 1039

// The request record passed with UM_READBLOCK and UM_WRITEBLOCK. Field order and
// widths are those of the wire layout; only lpBuffer is a native pointer here.
#pragma pack(push, 1)
struct IOBLOCK {
    std::uint16_t hwndOwner;   // low 16 bits of the owner's handle (informational)
    std::int32_t hFile;        // file handle; a handler may store another one here
    std::int32_t cbRequested;  // bytes to read or to write
    std::int32_t cbDone;       // set by the handler: bytes read or written, -1 on failure
    std::uint8_t* lpBuffer;    // where to read into, or what to write
};
#pragma pack(pop)
static_assert(offsetof(IOBLOCK, hFile) == 2 && offsetof(IOBLOCK, cbRequested) == 6 &&
              offsetof(IOBLOCK, cbDone) == 10 && offsetof(IOBLOCK, lpBuffer) == 14);

inline std::uint16_t LowWord(HWND hwnd) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(hwnd));
}

// Synchronous: returns after the receiver's message procedure has run.
inline platform::LRESULT SendMessage(HWND hwnd, platform::UINT msg, platform::WPARAM wParam,
                                     platform::LPARAM lParam) {
    return hwnd ? hwnd->WndProc(msg, wParam, lParam) : 0;
}

inline IOBLOCK* IoBlockFrom(platform::LPARAM lParam) { return reinterpret_cast<IOBLOCK*>(lParam); }
inline platform::LPARAM LParamOf(IOBLOCK* block) { return reinterpret_cast<platform::LPARAM>(block); }
