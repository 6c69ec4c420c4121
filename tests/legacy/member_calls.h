// The decompression library's member window (tests/unpack/member_window.h),
// as the tests of the legacy methods call it.
#pragma once

#include "member_window.h"

namespace legacy_test {

using unpack_test::CallFor;
using unpack_test::Crc32Of;
using unpack_test::ExpandMember;
using unpack_test::Expansion;
using unpack_test::Extract;
using unpack_test::MemberCall;
using unpack_test::MemberWindow;

}  // namespace legacy_test
