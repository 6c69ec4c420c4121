#include "member_io.h"
namespace velunpack {
int Inflate() { return kDecodeBadData; }
}
