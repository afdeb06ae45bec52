/*
 * Converts audio between one and two times the sample rate. resampleNto2N keeps each input at the
 * odd outputs and fills the even ones recursively from two carried values. One resample2NtoN runs
 * a four-section recursive cascade on caller-held state; the other runs an 11-tap symmetric FIR on
 * two channels with history kept in the object. checkBufferSize manages a zeroed pair of aligned
 * buffers that the resamplers never read, though its capacity decides whether resampleNto2N keeps
 * its carried values.
 */
#include "Shared/ZMLib/DSP/ZMOverSampler.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <cstring>

namespace {

struct Section {
    double b0, b1, a0, a1;
};

// Second-order sections y = x + b0 x1 + b1 x2 - (a0 y1 + a1 y2).
constexpr Section kSections[4] = {
    {1.98399, 1.0, 1.8497, 0.869411},
    {1.87377, 1.0, 1.7672, 0.891102},
    {1.72791, 1.0, 1.66192, 0.928585},
    {1.63123, 1.0, 1.60666, 0.974984},
};

// The cascade's gain at DC is the product of (1 + b0 + b1) / (1 + a0 + a1);
// its output is scaled by the inverse so that DC passes at unity.
constexpr double cascadeDcGain() {
    double g = 1.0;
    for (const Section& s : kSections)
        g *= (1.0 + s.b0 + s.b1) / (1.0 + s.a0 + s.a1);
    return g;
}
// The DC gain is taken in double from the double coefficients, while runSections applies them as
// floats.
constexpr float kCascadeNorm = static_cast<float>(1.0 / cascadeDcGain());

// Half-band taps: centre, then the odd taps at distance 1, 3 and 5 (the
// even taps are zero), scaled so that the taps sum to 1.
constexpr double kHalfBandRaw[4] = {0.499836, 0.298639, -0.058844, 0.001095};
constexpr double halfBandSum() {
    return kHalfBandRaw[0] + 2.0 * (kHalfBandRaw[1] + kHalfBandRaw[2] + kHalfBandRaw[3]);
}
constexpr float kHbCentre = static_cast<float>(kHalfBandRaw[0] / halfBandSum());
constexpr float kHb1 = static_cast<float>(kHalfBandRaw[1] / halfBandSum());
constexpr float kHb3 = static_cast<float>(kHalfBandRaw[2] / halfBandSum());
constexpr float kHb5 = static_cast<float>(kHalfBandRaw[3] / halfBandSum());

// Each section's output feeds the next, and state (16 floats, four per section) is updated in
// place, so the caller must keep it from block to block.
inline float runSections(float x, float* state) {
    for (int s = 0; s < 4; ++s) {
        float* h = state + 4 * s;  // x1, x2, y1, y2
        const Section& c = kSections[s];
        const float y = x + static_cast<float>(c.b0) * h[0] + static_cast<float>(c.b1) * h[1]
                        - (static_cast<float>(c.a0) * h[2] + static_cast<float>(c.a1) * h[3]);
        h[1] = h[0];
        h[0] = x;
        h[3] = h[2];
        h[2] = y;
        x = y;
    }
    return x;
}

}  // namespace

ZMOverSampler::ZMOverSampler() : buffers{nullptr, nullptr}, capacity(0), decimatorState{}, halfBandHistory{} {}

ZMOverSampler::~ZMOverSampler() {
    freeBuffers();
}

void ZMOverSampler::freeBuffers() {
    if (capacity != 0 || buffers[0] || buffers[1]) {
        ZMDeAlocAligned(buffers[0]);
        ZMDeAlocAligned(buffers[1]);
    }
    buffers[0] = buffers[1] = nullptr;
    capacity = 0;
}

void ZMOverSampler::checkBufferSize(unsigned n) {
    // Buffers hold 2n floats, so capacity 2m serves any n up to m; after n = 512 (capacity 1024),
    // n = 300 keeps the buffers and n = 600 reallocates them.
    if (capacity / 2 >= n)
        return;
    freeBuffers();
    const unsigned long floats = 2ul * n;
    buffers[0] = ZMAlocAlignedFloat(floats);
    buffers[1] = ZMAlocAlignedFloat(floats);
    // On a failed allocation both buffers are released, leaving capacity 0 and null pointers.
    if (!buffers[0] || !buffers[1]) {
        freeBuffers();
        return;
    }
    std::memset(buffers[0], 0, floats * sizeof(float));
    std::memset(buffers[1], 0, floats * sizeof(float));
    capacity = static_cast<unsigned>(floats);
}

// The argument is ignored; only the object's own decimator state and half-band history are zeroed,
// not state arrays held by callers.
void ZMOverSampler::init(unsigned) {
    std::memset(decimatorState, 0, sizeof(decimatorState));
    std::memset(halfBandHistory, 0, sizeof(halfBandHistory));
}

void ZMOverSampler::deinit() {
    freeBuffers();
}

void ZMOverSampler::resampleNto2N(float* src, float* dst, unsigned n, float* state) {
    if (!src || !dst || !state || n == 0)
        return;
    if (capacity / 2 < n)
        state[0] = state[1] = 0.0f;
    dst[1] = src[0];
    // An even output is the previous input plus half the step from the previous even output to the
    // next input; with constant input c and state {c, c}, every output stays c.
    dst[0] = state[0] + (src[0] - state[1]) * 0.5f;
    for (unsigned i = 0; i + 1 < n; ++i) {
        dst[2 * i + 3] = src[i + 1];
        dst[2 * i + 2] = src[i] + (src[i + 1] - dst[2 * i]) * 0.5f;
    }
    state[1] = dst[2 * (n - 1)];
    state[0] = src[n - 1];
}

void ZMOverSampler::resample2NtoN(float* src, float* dst, unsigned n, float* state) {
    if (!src || !dst || !state)
        return;
    for (unsigned i = 0; i < n; ++i) {
        // Both samples of a pair pass through the cascade so its state advances, but only the
        // second result is kept.
        runSections(src[2 * i], state);
        dst[i] = runSections(src[2 * i + 1], state) * kCascadeNorm;
    }
}

void ZMOverSampler::resample2NtoN(float** src, float** dst, unsigned n) {
    ZM_GUARD(!src || !dst);
    for (int ch = 0; ch < 2; ++ch) {
        const float* in = src[ch];
        float* out = dst[ch];
        if (!in || !out) {
            ZM_GUARD_NOTE();
            continue;
        }
        float* h = halfBandHistory[ch];  // h[0] newest ... h[10] oldest
        for (unsigned i = 0; i < n; ++i) {
            // memmove is needed because source and destination overlap; the two oldest samples
            // drop out, the even sample goes into h[1] and the odd one into h[0].
            std::memmove(h + 2, h, (kHalfBandTaps - 2) * sizeof(float));
            h[1] = in[2 * i];
            h[0] = in[2 * i + 1];
            // The output centres on h[5], the even sample stored two calls earlier, with symmetric
            // taps at distances 1, 3 and 5.
            out[i] = kHbCentre * h[5] + kHb1 * (h[4] + h[6]) + kHb3 * (h[2] + h[8]) + kHb5 * (h[0] + h[10]);
        }
    }
}
