#include "Shared/ZMLib/DSP/ZMDSPUtils.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

template <typename Match>
float countGlide(float end, float start, const float* steps, Match match) {
    if (!steps || !(start < end))
        return 0.0f;
    int i = start > 0.0f ? static_cast<int>(start) : 0;
    int count = 0;
    while (static_cast<float>(i) < end && match(steps[i])) {
        ++count;
        ++i;
    }
    return static_cast<float>(count);
}

// All exponent bits set: an infinity or a NaN.
constexpr std::uint32_t kExponentBits = 0x7f800000u;

inline bool nonFinite(float x) {
    return (std::bit_cast<std::uint32_t>(x) & kExponentBits) == kExponentBits;
}

// Adding the lowest exponent bit to the exponent bits carries into the sign
// bit only when all of them are set; OR-ed over a stretch, the sign bit
// tells whether it holds a NaN or an infinity. Integer operations only, so
// the loops vectorise.
inline std::uint32_t exponentCarry(float x) {
    return (std::bit_cast<std::uint32_t>(x) & kExponentBits) + 0x00800000u;
}
constexpr std::uint32_t kCarryBit = 0x80000000u;

}  // namespace

int getconvertsize(float fromRate, float toRate, int n) {
    if (fromRate == 0.0f)
        return 0;
    const double size = static_cast<double>(n) * static_cast<double>(toRate) / static_cast<double>(fromRate);
    if (!(size > 0.0))
        return 0;
    if (size > 2147483647.0)
        return 2147483647;
    return static_cast<int>(size);
}

int samplerateconverter(float fromRate, float toRate, float* src, float* dst, int n) {
    if (fromRate == toRate || fromRate == 0.0f || !src || !dst || n <= 0)
        return 1;
    const int outCount = getconvertsize(fromRate, toRate, n);
    const float step = fromRate / toRate;
    double position = 0.0;
    for (int k = 0; k < outCount; ++k, position += static_cast<double>(step)) {
        int j = static_cast<int>(position);
        if (j > n - 1)
            j = n - 1;
        const float f = static_cast<float>(position - static_cast<double>(j));
        const float next = (j + 1 >= n) ? src[0] : src[j + 1];
        dst[k] = (1.0f - f) * src[j] + f * next;
    }
    return 1;
}

void clipBuffer(float* buf, unsigned n) {
    if (!buf)
        return;
    for (unsigned i = 0; i < n; ++i) {
        if (buf[i] > 0.999f)
            buf[i] = 0.999f;
        else if (buf[i] < -0.999f)
            buf[i] = -0.999f;
    }
}

float processShaped(float x) {
    if (x > 10.0f)
        return 15.0f;
    if (x < -10.0f)
        return -15.0f;
    return 1.0f - 0.25f * x * std::fabs(x);
}

float ivrelGlide(float end, float start, float* steps) {
    return countGlide(end, start, steps, [](float v) { return v == 8.0f; });
}

float ivrelGlide2(float end, float start, float* steps) {
    return countGlide(end, start, steps, [](float v) { return v == 7.0f || v == 8.0f; });
}

bool clearNonFinite(float* buf, unsigned long n) {
    if (!buf)
        return false;
    // A branch-free scan first, so that the usual clean buffer costs one read.
    std::uint32_t carry = 0;
    for (unsigned long i = 0; i < n; ++i)
        carry |= exponentCarry(buf[i]);
    if (!(carry & kCarryBit))
        return false;
    for (unsigned long i = 0; i < n; ++i)
        if (nonFinite(buf[i]))
            buf[i] = 0.0f;
    return true;
}

bool anyNonFinite(const float* left, const float* right, unsigned long n) {
    ZM_GUARD_RETURN(!left || !right, false);
    std::uint32_t carry = 0;
    for (unsigned long i = 0; i < n; ++i)
        carry |= exponentCarry(left[i]) | exponentCarry(right[i]);
    return (carry & kCarryBit) != 0;
}

bool anyNonFiniteOrAbove(const float* left, const float* right, unsigned long n, float limit) {
    ZM_GUARD_RETURN(!left || !right, false);
    // The magnitude bits order like the magnitudes, with infinities and NaNs
    // above every finite value.
    constexpr std::uint32_t kMagnitude = 0x7fffffffu;
    std::uint32_t worst = 0;
    for (unsigned long i = 0; i < n; ++i) {
        const std::uint32_t a = std::bit_cast<std::uint32_t>(left[i]) & kMagnitude;
        const std::uint32_t b = std::bit_cast<std::uint32_t>(right[i]) & kMagnitude;
        worst = std::max(worst, std::max(a, b));
    }
    return worst > std::bit_cast<std::uint32_t>(limit);
}
