/*
 * Defines the engine's shared tables and fills them from the constructor of one file-level object.
 * The FX1 and FX2 preset tables are the exception: they stay default records here until
 * fillFXPresetTables writes them. After the build, the accessors only index into the tables, and a
 * bad index yields null or false. getRandValue steps through the pre-drawn values with an atomic
 * counter, so threads that draw at the same time get different positions.
 */
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"

#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMRandom.h"

#include <cmath>

// Every table is constant-initialised (zeros, default records, empty
// curves), so nothing here depends on the order in which files are
// initialised; the builder below, defined after them in this file, then
// fills them in this order: motion curve flags, motion curves, filter curves,
// Envelope presets, random values.

constinit float motiondata[kNumMotionCurves][kMotionCurvePoints] = {};
// Set to 1 only for curves 6 to 9, the four sine shapes, and 0 for all others.
constinit unsigned char motiondatabipo[kNumMotionCurves] = {};

constinit float s_RandVals[kNumRandVals] = {};
// Grows by one per draw and is never reset. Only its low bits select an entry.
constinit std::atomic<std::uint32_t> s_RandIndex{0};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the audio thread draws too");

constinit ZM_SLM_SPECIAL s_SpecialData[kNumFXPresets];
constinit ZM_SLM_SPECIAL s_SpecialData2[kNumFXPresets];
constinit ZM_SLM_SPECIAL s_EnvelopeData[kNumEnvelopePresets];

constinit ZMBreakPointCurve sFilterCurves[kNumFilterCurves];
constinit int s_FilterMode[kNumFilterCurves] = {};

namespace {

// The Envelope presets' motion 0 (the AMP module's volume): start, second
// value and mode.
struct EnvelopeVolume {
    float start;
    float end;
    int mode;
};

// Entry n belongs to Envelope preset n + 1. mode is written as motion 0's mode.
constexpr EnvelopeVolume kEnvelopeVolumes[kNumEnvelopePresets] = {
    {0.0f, 0.5f, 1},  {0.5f, 0.0f, 1},  {0.0f, 0.5f, 14}, {0.5f, 0.0f, 14}, {0.5f, 0.0f, 18},
    {0.0f, 0.5f, 2},  {0.5f, 0.0f, 3},  {0.0f, 0.5f, 3},  {0.5f, 0.0f, 2},  {0.5f, 0.0f, 19},
    {0.5f, 0.25f, 8}, {0.0f, 0.75f, 8}, {0.5f, 0.0f, 15}, {0.0f, 0.5f, 15}, {0.5f, 0.0f, 20},
    {0.0f, 0.5f, 0},  {0.5f, 0.0f, 4},  {0.0f, 0.5f, 4},  {0.5f, 0.0f, 17}, {0.5f, 0.0f, 16},
};

// Filter curve halves written as constants: 1 - (0.1 j)^2 and (0.1 j)^3 for
// j = 0 to 10.
constexpr float kSquareFalling[11] = {1.0f, 0.99f, 0.96f, 0.91f, 0.84f, 0.75f, 0.64f, 0.51f, 0.36f, 0.19f, 0.0f};
constexpr float kCubeRising[11] = {0.0f, 0.001f, 0.008f, 0.027f, 0.064f, 0.125f, 0.216f, 0.343f, 0.512f, 0.729f, 1.0f};

// Lowpass and highpass in the multimode filter's list of types.
constexpr int kFilterLowpass = 2;
constexpr int kFilterHighpass = 0;

// Appends 22 points: the half forwards, then backwards, so half[10] sits twice in the middle. With
// kSquareFalling the points go 1 down to 0, stay at 0 once more, then climb back to 1.
void appendForwardThenBack(ZMBreakPointCurve& curve, const float (&half)[11]) {
    for (float v : half)
        curve.append(v);
    for (int j = 10; j >= 0; --j)
        curve.append(half[j]);
}

// Maps 0..1 onto 0.01..0.81, guard included. For example, 1 becomes 0.81 and 0.5 becomes 0.41.
void scaleFilterCurve(ZMBreakPointCurve& curve) {
    curve.scale(0.8f, 0.01f);
}

// Motion curve c at point i (0 to 511), x = i / 512.
float motionPoint(int c, int i) {
    // 0x1p-9f is 2^-9, so for example i 256 gives x 0.5.
    const float x = static_cast<float>(i) * 0x1p-9f;
    const auto fi = static_cast<float>(i);
    switch (c) {
    case 0:
        return x;
    case 1:
        return x * x;
    case 2:
        return std::sqrt(x);
    case 3:
        return i <= 250 ? 0.0f : (i == 251 ? 0.5f : 1.0f);
    case 4:
        return i <= 170 ? 0.0f : (i <= 340 ? 0.5f : 1.0f);
    case 5:
        return i <= 127 ? 0.0f : (i <= 256 ? 0.25f : (i <= 383 ? 0.75f : 1.0f));
    case 6:
        return std::sin(x * 6.2831855f);
    case 7:
        return std::sin(x * 3.1415927f);
    case 8:
        return std::sin(x * 12.566371f);
    case 9:
        return std::sin(x * 25.132742f);
    case 10:
        return i <= 128 ? 0.0f : 1.0f;
    case 11:
        return i <= 127 ? fi / 128.0f : 1.0f;
    case 12:
        return i <= 254 ? 0.0f : (i == 255 ? 0.5f : 1.0f);
    case 13:
        // A triangle: 0 at i 0, 1 at i 256, and 1/256 at i 511.
        return i <= 256 ? fi / 256.0f : static_cast<float>(512 - i) / 256.0f;
    case 14: {
        const float saw = motionPoint(13, i);
        return saw * saw;
    }
    case 15:
        // A saw that climbs to 255/256, drops to 0 at i 256 and climbs again.
        return i <= 255 ? fi / 256.0f : static_cast<float>(i - 256) / 256.0f;
    case 16:
        return (i >= 171 && i <= 340) ? 1.0f : 0.0f;
    case 17: {
        // t rises 0..170, falls 169..0 over 171..340, then rises 1..171. Scaled by 3/512, i 170
        // gives about 0.996 and i 511 about 1.002.
        const int t = i <= 170 ? i : (i <= 340 ? 340 - i : i - 340);
        return static_cast<float>(t) * 3.0f / 512.0f;
    }
    case 18:
        return std::sqrt(motionPoint(17, i));
    case 19: {
        // A triangle of period 256 with g from 0 to 128, turned into 0..1 by the root. i 128 gives
        // 1, i 256 gives 0, and i 511 gives the square root of 1/128.
        const int g = i <= 128 ? i : (i <= 256 ? 256 - i : (i <= 384 ? i - 256 : 512 - i));
        return std::sqrt(static_cast<float>(g) / 128.0f);
    }
    default:
        return 0.0f;
    }
}

void buildMotionCurves() {
    // The flags are reset before curves 6 to 9 are marked, so running the builder again gives the
    // same result.
    for (unsigned char& flag : motiondatabipo)
        flag = 0;
    for (int c = 6; c <= 9; ++c)
        motiondatabipo[c] = 1;
    for (int c = 0; c < kNumMotionCurves; ++c)
        for (int i = 0; i < kMotionCurvePoints - 1; ++i)
            motiondata[c][i] = motionPoint(c, i);
    // The extra slot at index 512 copies point 511, so a read of the point after 511 stays on the
    // curve's last value.
    for (float(&curve)[kMotionCurvePoints] : motiondata)
        curve[kMotionCurvePoints - 1] = curve[kMotionCurvePoints - 2];
}

// Each record starts from a default ZM_SLM_SPECIAL. Motions 1 to 3 become static at 0.5, 0 and 0,
// and attribute 4 is set to 0. Only motion 0 differs between presets. Motion 4 keeps its default.
void buildEnvelopePresets() {
    for (int n = 0; n < kNumEnvelopePresets; ++n) {
        ZM_SLM_SPECIAL& preset = s_EnvelopeData[n];
        preset = ZM_SLM_SPECIAL();
        preset.motions[1].startValue = 0.5f;
        for (int k = 1; k <= 3; ++k)
            preset.motions[k].mode = kMotionStatic;
        preset.motions[2].startValue = 0.0f;
        preset.motions[3].startValue = 0.0f;
        preset.setAttribute(4, 0);
        preset.motions[0].startValue = kEnvelopeVolumes[n].start;
        preset.motions[0].endValue = kEnvelopeVolumes[n].end;
        preset.motions[0].mode = kEnvelopeVolumes[n].mode;
    }
}

// The state runs from ZMLIB::randStart through one step per entry. The final state is stored back
// into randStart, so the next user of that seed starts after these values.
void buildRandomTable() {
    std::int32_t x = ZMLIB::randStart;
    for (float& entry : s_RandVals) {
        x = zmRandNext(x);
        entry = zmRandUnit(x);
    }
    ZMLIB::randStart = x;
}

}  // namespace

// Curves 0 to 4 use falling shapes and curves 5 to 9 their rising mirrors. Curves 2 and 7 are
// two-point ramps from 1 to 0 and from 0 to 1. Curves 3, 4, 8 and 9 have 22 or 44 points and are
// squeezed into 0.01..0.81.
void initFilterCurves() {
    for (ZMBreakPointCurve& curve : sFilterCurves)
        curve.clear();

    // 11 points, falling cube: 1, 0.729, down to 0.
    add10Powered(sFilterCurves[0], false, false);
    // 11 points, rising 1 - a squared: 0, 0.19, up to 1.
    add10Powered(sFilterCurves[1], true, true);
    sFilterCurves[2].append(1.0f);
    sFilterCurves[2].append(0.0f);
    appendForwardThenBack(sFilterCurves[3], kSquareFalling);
    scaleFilterCurve(sFilterCurves[3]);
    // The shape is appended twice, giving 44 points and two dips.
    appendForwardThenBack(sFilterCurves[4], kSquareFalling);
    appendForwardThenBack(sFilterCurves[4], kSquareFalling);
    scaleFilterCurve(sFilterCurves[4]);

    add10Powered(sFilterCurves[5], true, false);
    add10Powered(sFilterCurves[6], false, false);
    sFilterCurves[7].append(0.0f);
    sFilterCurves[7].append(1.0f);
    appendForwardThenBack(sFilterCurves[8], kCubeRising);
    scaleFilterCurve(sFilterCurves[8]);
    appendForwardThenBack(sFilterCurves[9], kCubeRising);
    appendForwardThenBack(sFilterCurves[9], kCubeRising);
    scaleFilterCurve(sFilterCurves[9]);

    for (int n = 0; n < 5; ++n)
        s_FilterMode[n] = kFilterLowpass;
    for (int n = 5; n < 10; ++n)
        s_FilterMode[n] = kFilterHighpass;
    // Presets 11 to 18 play on the vowel filter; their curves are never read.
    for (int n = 10; n < 18; ++n) {
        sFilterCurves[n].append(0.0f);
        sFilterCurves[n].append(0.0f);
        s_FilterMode[n] = 1;
    }
    // Curves 18 and 19 get no points. They read 0 and report empty.
    s_FilterMode[18] = 0;
    s_FilterMode[19] = 0;
}

const float* getMotionData(int curve) {
    if (curve < 0 || curve >= kNumMotionCurves)
        return nullptr;
    return motiondata[curve];
}

bool isMotionBipolar(int curve) {
    return curve >= 0 && curve < kNumMotionCurves && motiondatabipo[curve] != 0;
}

float getRandValue() {
    // Relaxed order is enough because only the distinct position matters. The mask needs
    // kNumRandVals to be a power of two: with 512, draw 515 reads entry 3. After 2^32 draws the
    // counter wraps to 0, which is also a multiple of 512, so the cycle has no seam.
    const std::uint32_t position = s_RandIndex.fetch_add(1, std::memory_order_relaxed);
    return s_RandVals[position & (kNumRandVals - 1)];
}

ZM_SLM_SPECIAL* getEnvelopeStaticData() {
    return s_EnvelopeData;
}

ZMBreakPointCurve* getBPCurve(int index) {
    if (index < 0 || index >= kNumFilterCurves)
        return nullptr;
    return &sFilterCurves[index];
}

// Builds the tables once, while the program is loaded.
class ZMStaticInitializerwarpstaticinit {
public:
    ZMStaticInitializerwarpstaticinit() {
        buildMotionCurves();
        initFilterCurves();
        buildEnvelopePresets();
        buildRandomTable();
    }
};

namespace {
// Constructed during this file's dynamic initialisation. The tables it fills are constinit, so
// they already hold their zero or default values by then.
ZMStaticInitializerwarpstaticinit s_tableBuilder;
}  // namespace
