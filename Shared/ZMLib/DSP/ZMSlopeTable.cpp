/*
 * Builds the slope curves once, under a mutex, into heap arrays published through the global
 * slopeTable pointer. Every curve starts as the ramp i / 128; the first half of the curves is bent
 * by two sine segments, and the second half mirrors them. deInitSlopeTable frees them under the
 * same mutex, while getStandartSlopeTable reads the pointer without it.
 */
#include "Shared/ZMLib/DSP/ZMSlopeTable.h"

#include <cmath>
#include <mutex>

float** slopeTable = nullptr;

namespace {

constexpr float kQuarterTurn = 1.5707964f;

std::mutex& slopeMutex() {
    static std::mutex m;
    return m;
}

float clampUnit(float v) {
    if (std::isnan(v))
        return 0.0f;
    if (v < 0.0f)
        return 0.0f;
    if (v > 1.0f)
        return 1.0f;
    return v;
}

}  // namespace

void initSlopeTable() {
    std::lock_guard<std::mutex> lock(slopeMutex());
    if (slopeTable)
        return;
    float** curves = new float*[kSlopeCurves];
    for (int k = 0; k < kSlopeCurves; ++k) {
        curves[k] = new float[kSlopePoints];
        for (int i = 0; i < kSlopePoints - 1; ++i)
            curves[k][i] = static_cast<float>(i) / 128.0f;
        curves[k][kSlopePoints - 1] = 127.0f / 128.0f;
    }
    float a = 0.707f;
    // a rises by 0.011046875 per curve, from about 0.718 for curve 0 to 1.414 for curve 63; b =
    // 0.7071 a + 0.5 is where the lower sine segment gives way to the upper one.
    for (int k = 0; k < kSlopeCurves / 2; ++k) {
        a += 0.011046875f;
        const float b = 0.7071f * a + 0.5f;
        for (int i = 0; i < kSlopePoints - 1; ++i) {
            const float c = static_cast<float>(i) / 128.0f;
            float p = curves[k][i];
            if (c <= b)
                p -= a * std::sin(kQuarterTurn / b * c);
            else
                p += a * std::sin(kQuarterTurn / (0.5f - 0.7071f * a) * (b - c) - kQuarterTurn);
            // Results are clamped into 0..1, with NaN becoming 0; the last point is skipped so it
            // keeps 127/128.
            curves[k][i] = clampUnit(p);
        }
    }
    for (int k = kSlopeCurves / 2; k < kSlopeCurves; ++k) {
        for (int i = 0; i < kSlopePoints - 1; ++i)
            curves[k][i] = 1.0f - curves[kSlopeCurves - 1 - k][i];
    }
    // The pointer is set only after all curves are filled.
    slopeTable = curves;
}

void deInitSlopeTable() {
    std::lock_guard<std::mutex> lock(slopeMutex());
    if (!slopeTable)
        return;
    for (int k = 0; k < kSlopeCurves; ++k)
        delete[] slopeTable[k];
    delete[] slopeTable;
    slopeTable = nullptr;
}

float** getStandartSlopeTable() {
    return slopeTable;
}
