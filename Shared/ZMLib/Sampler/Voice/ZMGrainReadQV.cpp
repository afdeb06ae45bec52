#include "Shared/ZMLib/Sampler/Voice/ZMGrainReadQV.h"

#include <cstring>

namespace {

// Linear interpolation as the grain reads the sample: the difference in
// single precision, the product in double precision, the sum in single.
inline float interpolate(const float* x, std::int64_t j, double f) {
    const float d = x[j + 1] - x[j];
    return x[j] + static_cast<float>(static_cast<double>(d) * f);
}

}  // namespace

// Renders until the block ends or, with CheckEnd, the grain ends; answers the
// samples written. position is kept in a local and stored by the caller.
template <bool CheckEnd>
int ZMGrainReadQV::render(float* outLeft, float* outRight, int count) {
    const float* const l = left;
    const float* const r = right;
    const float* const t = table;
    const double s = start;
    const double step = speed;
    const double end = static_cast<double>(grainEnd);
    const double windowStart = static_cast<double>(ZMDSPWindow::start);
    const double scale = invSize * 255.0;
    double pos = position;
    for (int i = 0; i < count; ++i) {
        const double at = pos + s;
        const std::int64_t j = static_cast<std::int64_t>(at);
        const double f = at - static_cast<double>(j);
        float a = interpolate(l, j, f);
        float b = interpolate(r, j, f);
        const double w = (pos - windowStart) * scale;
        const std::int64_t k = static_cast<std::int64_t>(w);
        const float e = t[k] + (t[k + 1] - t[k]) * static_cast<float>(w - static_cast<double>(k));
        outLeft[i] = a * e;
        outRight[i] = b * e;
        pos += step;
        if constexpr (CheckEnd) {
            if (pos >= end || pos < 0.0) {
                position = pos;
                active = 0;
                return i + 1;
            }
        }
    }
    position = pos;
    return count;
}

void ZMGrainReadQV::blockProcess(float* outLeft, float* outRight, int count) {
    if (count <= 0)
        return;
    int written = 0;
    // A reader set up by hand with a position outside its grain reads nothing.
    if (active && position >= 0.0 && position < static_cast<double>(grainEnd) && left && right) {
        // The block cannot end the grain when even one step more stays inside
        // it: the position then needs no test per sample.
        const double last = position + static_cast<double>(count + 1) * speed;
        if (speed >= 0.0 && last < static_cast<double>(grainEnd))
            written = render<false>(outLeft, outRight, count);
        else
            written = render<true>(outLeft, outRight, count);
    } else {
        active = 0;
    }
    if (written < count) {
        std::memset(outLeft + written, 0, sizeof(float) * static_cast<std::size_t>(count - written));
        std::memset(outRight + written, 0, sizeof(float) * static_cast<std::size_t>(count - written));
    }
}
