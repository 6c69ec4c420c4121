// The texts the self-extractor shows for what happened to an entry.
#pragma once

#include <string>

#include "member_expander.h"
#include "sfx/zip_layout.h"

namespace sfx {

// Why the program of `form` skips an entry before anything is expanded, or
// empty when it can expand it.
std::string UnexpandableReason(const Entry& entry, StubForm form);
// The failure of an expansion ("CRC error"), for "NAME: ..." messages.
std::string ExpandFailure(ExpandStatus status, const Entry& entry);

}  // namespace sfx
