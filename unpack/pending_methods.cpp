// Placeholders for the legacy methods (shrunk, reduced, imploded) until their
// decoders join the library: they produce nothing.
#include "member_io.h"

namespace velunpack {

int Explode(unsigned) { return kDecodeBadData; }
int Unshrink() { return kDecodeBadData; }
int Unreduce(int) { return kDecodeBadData; }

}  // namespace velunpack
