// Records every message box shown while it lives and answers each with one
// button; the previous hook comes back at destruction.
#pragma once

#include <vector>

#include "platform/msgbox.h"

namespace test_support {

class BoxRecorder {
public:
    explicit BoxRecorder(int answer = IDOK) {
        previous_ = platform::SetMessageBoxHook([this, answer](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    ~BoxRecorder() { platform::SetMessageBoxHook(previous_); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<platform::MessageBoxRequest> boxes;

private:
    platform::MessageBoxHook previous_;
};

}  // namespace test_support
