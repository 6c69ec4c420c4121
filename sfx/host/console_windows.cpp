#include <windows.h>

#include "sfx/console.h"
#include "sfx/wide_text.h"

namespace sfx::console {
namespace {

HANDLE gInput = INVALID_HANDLE_VALUE;
DWORD gSavedMode = 0;
volatile LONG gEchoOff = 0;

// Ctrl+C while the password is typed: echo comes back before the program ends.
BOOL WINAPI RestoreEcho(DWORD) {
    if (gEchoOff) SetConsoleMode(gInput, gSavedMode);
    return FALSE;
}

void WriteTo(DWORD which, const std::string& text) {
    HANDLE h = GetStdHandle(which);
    if (h == INVALID_HANDLE_VALUE || h == nullptr || text.empty()) return;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(h, &mode)) {
        const std::wstring wide = Widen(text);
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

// A line from the console, or byte by byte from a pipe or file (so nothing after
// the line end is taken from input that answers several questions).
// The prompt shows once echo is off, so nothing typed after it is echoed.
std::optional<std::string> ReadLine(const std::string& prompt, bool secret) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (in == INVALID_HANDLE_VALUE || in == nullptr) {
        WriteTo(STD_OUTPUT_HANDLE, prompt);
        return std::nullopt;
    }
    if (GetConsoleMode(in, &mode)) {
        if (secret) {
            gInput = in;
            gSavedMode = mode;
            SetConsoleCtrlHandler(RestoreEcho, TRUE);
            gEchoOff = 1;
            SetConsoleMode(in, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
        }
        WriteTo(STD_OUTPUT_HANDLE, prompt);
        std::wstring line;
        line.reserve(256);
        bool ended = false;
        for (;;) {
            wchar_t buffer[128];
            DWORD got = 0;
            if (!ReadConsoleW(in, buffer, 128, &got, nullptr) || got == 0) {
                ended = true;
                break;
            }
            line.append(buffer, got);
            SecureZeroMemory(buffer, sizeof buffer);
            if (line.find(L'\n') != std::wstring::npos) break;
        }
        if (secret) {
            SetConsoleMode(in, mode);
            gEchoOff = 0;
            SetConsoleCtrlHandler(RestoreEcho, FALSE);
            WriteTo(STD_OUTPUT_HANDLE, "\n");
        }
        if (!line.empty() && line[0] == 0x1A) ended = true, line.clear();  // Ctrl+Z: end of input
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
        if (ended && line.empty()) return std::nullopt;
        std::string text = Narrow(line);
        SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
        return text;
    }
    WriteTo(STD_OUTPUT_HANDLE, prompt);
    std::string line;
    line.reserve(256);
    for (;;) {
        char c;
        DWORD got = 0;
        if (!ReadFile(in, &c, 1, &got, nullptr) || got == 0) {
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    WriteTo(STD_OUTPUT_HANDLE, "\n");  // input that is no console echoes nothing
    return line;
}

}  // namespace

void Out(const std::string& text) { WriteTo(STD_OUTPUT_HANDLE, text); }
void Error(const std::string& text) { WriteTo(STD_ERROR_HANDLE, text); }

std::optional<std::string> Ask(const std::string& prompt) { return ReadLine(prompt, false); }

std::optional<std::string> AskSecret(const std::string& prompt) { return ReadLine(prompt, true); }

void Linger() {
    // Started from the desktop, the program has a console window of its own,
    // which would close before anyone could read it.
    DWORD processes[2];
    DWORD mode = 0;
    if (GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        ReadLine("\nPress Enter to close this window.", false);
    }
}

}  // namespace sfx::console
