// The texts the self-extractor shows for what happened to an entry.
#pragma once

#include <string>

#include "member_expander.h"
#include "sfx/zip_layout.h"

namespace sfx {

// Why an entry is skipped before anything is expanded, or empty when it can be.
std::string UnexpandableReason(const Entry& entry);
// The failure of an expansion ("CRC error"), for "NAME: ..." messages.
std::string ExpandFailure(ExpandStatus status, const Entry& entry);

}  // namespace sfx
