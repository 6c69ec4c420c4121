#include "format/boot_loader.h"

#include <array>
#include <cstring>

namespace format {

namespace {

// 16-bit real mode; the BIOS loads the sector at linear address 7C00h and the
// jump EB 3C at offset 0 enters here at offset 3Eh. Addresses are taken with
// DS = 0, so the code runs whether the BIOS entered with CS = 0 or CS = 07C0h.
constexpr std::uint8_t kCode[] = {
    0xFA,              // 3E  cli                 no interrupts while the stack moves
    0x31, 0xC0,        // 3F  xor ax, ax
    0x8E, 0xD8,        // 41  mov ds, ax          DS = 0
    0x8E, 0xD0,        // 43  mov ss, ax          SS = 0
    0xBC, 0x00, 0x7C,  // 45  mov sp, 7C00h       stack grows down below the sector
    0xFB,              // 48  sti
    0xFC,              // 49  cld                 lodsb counts upwards
    0xBE, 0x61, 0x7C,  // 4A  mov si, 7C61h       the message text below
    0xAC,              // 4D  next: lodsb         AL = [DS:SI], SI += 1
    0x84, 0xC0,        // 4E  test al, al
    0x74, 0x09,        // 50  jz done (5Bh)       the zero byte ends the text
    0xB4, 0x0E,        // 52  mov ah, 0Eh         video: teletype output of AL
    0xBB, 0x07, 0x00,  // 54  mov bx, 0007h       page 0, light grey
    0xCD, 0x10,        // 57  int 10h
    0xEB, 0xF2,        // 59  jmp next (4Dh)
    0x31, 0xC0,        // 5B  done: xor ax, ax    AH = 0: keyboard, wait for a key
    0xCD, 0x16,        // 5D  int 16h
    0xCD, 0x19,        // 5F  int 19h             bootstrap: restart the boot
};
constexpr char kMessage[] = "Non system disk or disk error\r\nReplace and press any key\r\n";  // 61h, zero-terminated

constexpr std::size_t kMessageOffset = 0x61;
static_assert(kBootLoaderOffset + sizeof(kCode) == kMessageOffset);

std::array<std::uint8_t, kBootLoaderSize> build() {
    std::array<std::uint8_t, kBootLoaderSize> out{};
    std::memcpy(out.data(), kCode, sizeof(kCode));
    std::memcpy(out.data() + sizeof(kCode), kMessage, sizeof(kMessage));  // with its zero
    out[510 - kBootLoaderOffset] = 0x55;
    out[511 - kBootLoaderOffset] = 0xAA;
    return out;
}

const std::array<std::uint8_t, kBootLoaderSize> kLoader = build();

}  // namespace

std::span<const std::uint8_t, kBootLoaderSize> bootLoader() { return kLoader; }

}  // namespace format
