// The password holder of the commands: nothing it held is left readable in
// its buffer once wiped or moved from.
#include <gtest/gtest.h>

#include <string>

#include "platform/wiped_password.h"

namespace {

// True when the first `count` bytes at `p` (a buffer the holder still owns) are all zero.
bool Zeroed(const char* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (p[i] != '\0') return false;
    return true;
}

TEST(WipedPassword, WipingClearsTheWholeBufferAlsoWhatALongerTextLeft) {
    platform::WipedPassword password(std::string(40, 'L'));
    password.text = "short";  // the buffer keeps its size, and the rest of the long text
    const char* buffer = password.text.data();
    const std::size_t capacity = password.text.capacity();
    password.Wipe();
    EXPECT_TRUE(password.text.empty());
    ASSERT_EQ(password.text.data(), buffer);
    EXPECT_TRUE(Zeroed(buffer, capacity));
}

TEST(WipedPassword, MovingLeavesNothingInTheSource) {
    // A text short enough to live inside the string object, and a longer one.
    for (const std::string& secret : {std::string("pw"), std::string(64, 'S')}) {
        SCOPED_TRACE(secret.size());
        platform::WipedPassword source(secret);
        const char* buffer = source.text.data();
        platform::WipedPassword moved(std::move(source));
        EXPECT_EQ(moved.text, secret);
        EXPECT_TRUE(source.text.empty());
        EXPECT_TRUE(Zeroed(buffer, secret.size()));

        platform::WipedPassword assigned;
        const char* movedBuffer = moved.text.data();
        assigned = std::move(moved);
        EXPECT_EQ(assigned.text, secret);
        EXPECT_TRUE(Zeroed(movedBuffer, secret.size()));
    }
}

}  // namespace
