#include "platform/fat12/geometry.h"

namespace platform::fat12 {

namespace {

constexpr DisketteGeometry kGeometries[] = {
    {360, 40, 9, 2, 2, 112, 0xFD, 2},
    {720, 80, 9, 2, 2, 112, 0xF9, 3},
    {122, 80, 15, 2, 1, 224, 0xF9, 7},
    {144, 80, 18, 2, 1, 224, 0xF0, 9},
};

}  // namespace

const DisketteGeometry* geometryForSizeCode(unsigned sizeCode) {
    for (const auto& g : kGeometries)
        if (g.sizeCode == sizeCode) return &g;
    return nullptr;
}

const DisketteGeometry* geometryForMediumBytes(std::uint64_t bytes) {
    for (const auto& g : kGeometries)
        if (g.bytes() == bytes) return &g;
    return nullptr;
}

}  // namespace platform::fat12
