#include "Shared/ZMLib/Reverbs/ZMSpringTime.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// All-pass step on x with its line and a whole length lambda (at most the
// line's length - 1): v = -g x + older; the line takes v g + x; the value
// written lambda samples ago joins the two-sample history. Returns v, so
// the delayed term is lambda + 2 samples old.
inline float allpassStep(ZMSpringTime::Line& line, float* buffer, float x, int lambda) {
    const float v = -ZMSpringTime::kAllpassGain * x + line.older;
    const int wp = line.writePos;
    buffer[wp] = v * ZMSpringTime::kAllpassGain + x;
    int r = wp - lambda;
    if (r < 0)
        r += line.lineLength;
    const float read = buffer[r];
    line.writePos = wp + 1 >= line.lineLength ? 0 : wp + 1;
    line.older = line.newer;
    line.newer = read;
    line.read = read;
    line.node = v;
    return v;
}

// Plain delay read for the write position wp: trunc(wp - length3) toward
// zero, plus the line length when negative.
inline int plainReadPosition(int wp, float length3, int lineLength) {
    int r = static_cast<int>(static_cast<float>(wp) - length3);
    if (r < 0)
        r += lineLength;
    return r;
}

// The chain on groups of four samples, one per row (lanes = rows 0..3):
// sample 4g + j of the run uses row j, after sample 4(g - 1) + j wrote it.
template <int G>
inline void chainGroups(float (*state)[4], float c, const float* in, float* out) {
    const __m128 cv = _mm_set1_ps(c);
    __m128 x[G];
    for (int g = 0; g < G; ++g)
        x[g] = _mm_loadu_ps(in + 4 * g);
    for (int e = 0; e < ZMSpringTime::kChainSections; ++e) {
        __m128 s = _mm_load_ps(state[e]);
        for (int g = 0; g < G; ++g) {
            const __m128 t = _mm_add_ps(_mm_mul_ps(s, cv), x[g]);
            x[g] = _mm_sub_ps(s, _mm_mul_ps(t, cv));
            s = t;
        }
        _mm_store_ps(state[e], s);
    }
    for (int g = 0; g < G; ++g)
        _mm_storeu_ps(out + 4 * g, x[g]);
}

}  // namespace

ZMSpringTime::ZMSpringTime(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 4, info, list),
      buffers{ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true),
              ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true)} {
    std::snprintf(effectName, kZMEffectNameSize, "springtime");
    std::memset(chainState, 0, sizeof chainState);
    onSRATEChange();
    const char* const names[4] = {"decay", "Len", "LoCut", "HiCut"};
    const float start[4] = {0.8499f, 0.0f, 0.8999f, 0.9099f};
    startParameters(names, start, 4);
}

ZMSpringTime::~ZMSpringTime() {
    for (int i = 3; i >= 0; --i)
        buffers[i].release();
}

bool ZMSpringTime::sizeLines() {
    // A length beyond any rate's need counts as a line that cannot be had.
    const float wanted = systemInfo->sampleRateFactor * 44100.0f;
    bool ok = wanted <= 16777216.0f;
    const int n = ok ? static_cast<int>(wanted) : 0;
    const int length = n > 64 ? n : 64;
    for (int k = 0; k < 4; ++k) {
        Line& line = lines[k];
        ZMArray<float>& b = buffers[k];
        if (!ok) {
            b.release();
            continue;
        }
        const bool sized = b.capacity() < static_cast<unsigned long>(length)
                               ? b.alloc(static_cast<unsigned long>(length))
                               : b.resize(static_cast<unsigned long>(length));
        ok = sized && b.data() != nullptr;
        line.lineLength = length;
        if (line.writePos >= length)
            line.writePos = 0;
    }
    return ok;
}

void ZMSpringTime::onSRATEChange() {
    const float sr = systemInfo->sampleRate;
    invSampleRate = 1.0f / sr;
    playState = sizeLines() ? 0 : 1;
    // The dispersion chain's coefficient: a first-order all-pass at up to
    // 2150 Hz, through three terms of the tangent series.
    float fc = 0.5f * sr;
    fc = fc < 2150.0f ? fc : 2150.0f;
    const float t = ZMKernels::tangentWarp(fc, sr, 0.133333f);
    chainCoefficient = -(1.0f - t) / (1.0f + t);
    twoPiOverRate = 6.283186f / sr;
}

namespace {
// 1 - pole of a one-pole low-pass at hz, the pole held to 0..1.
float cutCoefficient(float hz, float sampleRate) {
    float p = ZMKernels::poleOfFrequency(hz, sampleRate);
    p = p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f;
    return 1.0f - p;
}
}  // namespace

void ZMSpringTime::setParameter(unsigned index, float x) {
    if (index > 4)
        return;
    if (index < 4)
        values[index] = x;
    const float c = ZMClampUnit(x);
    switch (index) {
    case 0:
        decay = x;
        decayLevel = 19.5f * c - 10.0f;
        decayTime = static_cast<float>(std::pow(10.0, static_cast<double>(decayLevel) * 0.05));
        invDecayTime = 1.0f / decayTime;
        decayExponent = invDecayTime * decayExponentBase;
        decayGain = std::pow(2.718f, decayExponent);
        break;
    case 1: {
        len = x;
        lenLevel = 8.0f * c - 32.0f;
        lenTime = static_cast<float>(std::pow(10.0, static_cast<double>(lenLevel) * 0.05));
        lenSamples = lenTime * systemInfo->sampleRate;
        length0 = ZMKernels::roundToPrime(static_cast<int>(lenSamples));
        length0Seconds = invSampleRate * static_cast<float>(length0);
        decayExponentBase = -6.91f * length0Seconds;
        decayExponent = decayExponentBase * invDecayTime;
        decayGain = std::pow(2.718f, decayExponent);
        const float l0 = static_cast<float>(length0);
        length1 = ZMKernels::roundToPrime(static_cast<int>(0.5236071f * l0));
        length2 = ZMKernels::roundToPrime(static_cast<int>(0.37888575f * l0));
        length3 = 0.623607f * l0;
        break;
    }
    case 2:
        loCut = x;
        loCutNote = 52.0f * c + 2.0f;
        loCutFrequency = ZMKernels::noteFrequency(*systemInfo, loCutNote);
        loCutCoefficient = cutCoefficient(loCutFrequency, systemInfo->sampleRate);
        break;
    case 3:
        hiCut = x;
        hiCutNote = 15.0f * c + 100.0f;
        hiCutFrequency = ZMKernels::noteFrequency(*systemInfo, hiCutNote);
        hiCutCoefficient = cutCoefficient(hiCutFrequency, systemInfo->sampleRate);
        break;
    default: {
        mix = x;
        const ZMKernels::ZMSineLawGains g = ZMKernels::sineLawGains(c);
        mixDryGain = g.dry;
        mixWetGain = g.wet;
        break;
    }
    }
}

void ZMSpringTime::setdrywet(float x) {
    setParameter(4, x);
}

void ZMSpringTime::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    float* const b0 = buffers[0].data();
    float* const b1 = buffers[1].data();
    float* const b2 = buffers[2].data();
    float* const b3 = buffers[3].data();
    const int lineLength = lines[0].lineLength;
    // Lengths as set, held inside the lines (a rate change may shorten them).
    const int top = lineLength - 1;
    const int l0 = length0 < top ? length0 : top;
    const int l1 = length1 < top ? length1 : top;
    const int l2 = length2 < top ? length2 : top;
    const float l3 = length3 < static_cast<float>(top) ? length3 : static_cast<float>(top);
    const float c = chainCoefficient;
    const float lo = loCutCoefficient;
    const float hi = hiCutCoefficient;
    const float g = decayGain;
    const float dryGain = mixDryGain;
    const float wetGain = mixWetGain;
    // Chain runs of four-sample groups need the plain delay's reads to lie
    // before everything the run writes.
    const bool grouped = l3 >= 20.0f;

    // The loop part of one sample after the chain gave y; fb is the second
    // high-cut stage of the sample before.
    auto front = [&](float in) {
        const float a = allpassStep(lines[0], b0, hiCutState2, l0);
        const float x = a * g + in;
        const float b = allpassStep(lines[1], b1, x, l1);
        return allpassStep(lines[2], b2, b, l2);
    };
    auto back = [&](float y, int i) {
        loCutState = loCutState + lo * (y - loCutState);
        loCutOutput = y - loCutState;
        hiCutState1 = hiCutState1 + hi * (loCutOutput - hiCutState1);
        hiCutState2 = hiCutState2 + hi * (hiCutState1 - hiCutState2);
        output = left[i] * dryGain + hiCutState1 * wetGain;
        left[i] = output;
        right[i] = 0.0f;
    };

    Line& plain = lines[3];
    int i = 0;
    while (i < count) {
        const int left4 = count - i;
        if (grouped && chainRow == 0 && left4 >= 4) {
            const int groups = left4 >= 16 ? 4 : left4 / 4;
            const int n = 4 * groups;
            alignas(16) float d[16];
            alignas(16) float y[16];
            int wp = plain.writePos;
            for (int s = 0; s < n; ++s) {
                d[s] = b3[plainReadPosition(wp, l3, lineLength)];
                wp = wp + 1 >= lineLength ? 0 : wp + 1;
            }
            switch (groups) {
            case 4:
                chainGroups<4>(chainState, c, d, y);
                break;
            case 3:
                chainGroups<3>(chainState, c, d, y);
                break;
            case 2:
                chainGroups<2>(chainState, c, d, y);
                break;
            default:
                chainGroups<1>(chainState, c, d, y);
                break;
            }
            for (int s = 0; s < n; ++s, ++i) {
                const float cIn = front(left[i]);
                b3[plain.writePos] = cIn;
                plain.writePos = plain.writePos + 1 >= lineLength ? 0 : plain.writePos + 1;
                plain.read = d[s];
                back(y[s], i);
            }
            continue;
        }
        // One sample in the order of the loop, its chain on its own row.
        const float cIn = front(left[i]);
        const int wp = plain.writePos;
        b3[wp] = cIn;
        const float dIn = b3[plainReadPosition(wp, l3, lineLength)];
        plain.read = dIn;
        plain.writePos = wp + 1 >= lineLength ? 0 : wp + 1;
        const int r = chainRow;
        float x = dIn;
        for (int e = 0; e < kChainSections; ++e) {
            const float s = chainState[e][r];
            const float t = s * c + x;
            chainState[e][r] = t;
            x = s - t * c;
        }
        chainRow = r + 1 > 3 ? 0 : r + 1;
        back(x, i);
        ++i;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMSpringTime::restartSignal() {
    for (int k = 0; k < 4; ++k) {
        for (float& s : buffers[k])
            s = 0.0f;
        Line& line = lines[k];
        line.node = line.read = line.older = line.newer = 0.0f;
    }
    std::memset(chainState, 0, sizeof chainState);
    loCutState = loCutOutput = hiCutState1 = hiCutState2 = output = 0.0f;
}

void ZMSpringTime::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "todo");
}
