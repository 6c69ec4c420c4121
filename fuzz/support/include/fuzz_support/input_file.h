// The fuzz input as a temporary file of its own for the engine to open, and
// the checks every engine target makes once it is done with it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/tempfile.h"

namespace fuzz_support {

class InputFile {
public:
    // Made exclusively; `ok()` is false when it could not be made.
    InputFile(const std::uint8_t* data, std::size_t size) {
        HFILE file = platform::CreateTempFile(path_, "FSYfuzz");
        if (file == HFILE_ERROR) return;
        _hwrite(file, data, static_cast<long>(size));
        _lclose(file);
        ok_ = true;
    }
    ~InputFile() {
        if (ok_) ::unlink(path_.c_str());
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

// Every message box gets `answer`; installed once per process.
inline void AnswerEveryBox(int answer) {
    static const bool installed = [answer] {
        platform::SetMessageBoxHook([answer](const platform::MessageBoxRequest&) { return answer; });
        return true;
    }();
    (void)installed;
}

// A handle left open after the engine is done is a bug.
inline void AbortOnLeakedHandles() {
    if (platform::OpenHandleCount() != 0) std::abort();
}

}  // namespace fuzz_support
