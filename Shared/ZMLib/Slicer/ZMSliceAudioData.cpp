/*
 * Manages the two zeroed channel buffers of a shared sample slot and its use count. allocate
 * always empties the slot first, so a failure leaves it without buffers. release frees the slot
 * once its last user lets go.
 */
#include "Shared/ZMLib/Slicer/ZMSliceAudioData.h"

#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <cstring>
#include <limits>

ZMSliceAudioData::~ZMSliceAudioData() {
    free();
}

bool ZMSliceAudioData::allocate(std::uint64_t frameCount) {
    ZMDeAlocAligned(left);
    ZMDeAlocAligned(right);
    left = right = nullptr;
    frames = 0;
    if (frameCount >= std::numeric_limits<unsigned long>::max() / sizeof(float))
        return false;
    // The extra float past the last frame stays zero after the memset; for example, 1000 frames
    // gives 1001 floats per channel.
    const auto n = static_cast<unsigned long>(frameCount + 1);
    float* l = ZMAlocAlignedFloat(n);
    float* r = ZMAlocAlignedFloat(n);
    if (!l || !r) {
        ZMDeAlocAligned(l);
        ZMDeAlocAligned(r);
        return false;
    }
    std::memset(l, 0, n * sizeof(float));
    std::memset(r, 0, n * sizeof(float));
    left = l;
    right = r;
    frames = frameCount;
    return true;
}

void ZMSliceAudioData::free() {
    ZMDeAlocAligned(left);
    ZMDeAlocAligned(right);
    left = right = nullptr;
    frames = 0;
    count = 0;
    path.clear();
}

void ZMSliceAudioData::release() {
    if (count > 0)
        --count;
    if (count == 0)
        free();
}
