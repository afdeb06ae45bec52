/*
 * Runs a tempo-synced stereo delay whose echoes pass a state-variable filter before they return to
 * the lines. The filter's f and q are read bilinearly from s121FILTER1 and s121FILTER2. clock sets
 * the column from the smoothed level of the echo times "Amount", and runPiece sets the row from a
 * gate follower on the input, scaled by the resonance setting. Per sample, the previous reads feed
 * the filters; the chosen LP, BP or HP output times the feedback ramp is added to the input, has
 * its 60 Hz smoothing subtracted, is shaped by ZMKernels::shape and is written. The output
 * crossfades input and read by the square of the mix, and blockprocess cuts blocks at the control
 * periods that clock restarts.
 */
#include "Shared/ZMLib/Delays/ZMIcebergDelay.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

namespace {

const char* const kResonanceNames[ZMIcebergDelay::kNumResonances] = {"Min", "Low", "Med", "Max"};
const char* const kModeNames[ZMIcebergDelay::kNumModes] = {"LP", "BP", "HP"};
constexpr float kGlideMs = 16.0f;
constexpr float kLongestDelay = 1.0e12f;

// Entry (row, column) of a grid; the column past the last (weight 0 there)
// reads the last.
inline float entry(const ZMFilterTable& t, int row, int col) {
    return t[static_cast<unsigned>(row * kFilterTableSide + (col < kFilterTableSide ? col : kFilterTableSide - 1))][0];
}

}  // namespace

// Order matters: onSRATEChange derives the rate-dependent coefficients and sizes the lines, and
// the attributes set resonance "Med" and mode "LP" before startParameters receives the start
// values.
ZMIcebergDelay::ZMIcebergDelay(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      delay(&info, 1e-7f),
      gain(&info, 1e-7f),
      modeLeft(&info, 1e-7f),
      modeRight(&info, 1e-7f),
      mix(&info, 1e-7f),
      feed(&info, 1e-7f) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Iceberg_Delay");
    periodLeft = info.cRateInt > 0 ? info.cRateInt : 1;
    onSRATEChange();
    setAttribute(2, 2);
    setAttribute(3, 0);
    const char* const names[kNumParams] = {"Time", "Feed", "Amount", "Rate"};
    const float start[kNumParams] = {0.0696f, 1.0f, 0.5198f, 0.04f};
    startParameters(names, start, kNumParams);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMIcebergDelay::~ZMIcebergDelay() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lines.lines.release();
}

void ZMIcebergDelay::onBPMChange() {
    // Delay target in samples for the current beats; clock's glide moves towards it, so a tempo
    // change slides the delay instead of jumping.
    delayTarget = beats * systemInfo->samplesPerBeatF;
}

void ZMIcebergDelay::onSRATEChange() {
    const float spm = systemInfo->samplesPerMs;
    // Rate-dependent followers: a 200 ms release for the input follower and 99999.875 ms for the
    // gate; the 60 Hz smoother is subtracted from the line input.
    inputCoeff = ZMLevelLines::releaseCoefficient(200.0f, spm);
    gateCoeff = ZMLevelLines::releaseCoefficient(99999.875f, spm);
    highPass = ZMLevelLines::smootherFor(60.0f, systemInfo->sampleRate);
    exponent = 0.4f;
    // A failed sizeFor leaves playState 1, and blockprocess then returns without touching the
    // buffers. writeIndex is wrapped by the mask so that it stays inside lines of a new size.
    playState = lines.sizeFor(systemInfo->sampleRate, memoryManager) ? 0 : 1;
    if (lines.valid())
        writeIndex &= static_cast<std::uint32_t>(lines.mask);
    onBPMChange();
}

void ZMIcebergDelay::setParameter(unsigned index, float x) {
    if (index >= kNumParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        // Time 0 .. 1 becomes 0.0125 .. 4 beats; the start value 0.0696 gives about 0.29 beats,
        // which is about 6961 samples at 24000 samples per beat.
        beats = 3.9875f * u + 0.0125f;
        delayTarget = beats * systemInfo->samplesPerBeatF;
        break;
    case 1:
        feedBase = 0.989f * u;
        // Higher resonance divides the feedback down: Feed 1 gives 0.989, and at resonance 3 (Max)
        // 0.989 / 1.402, about 0.705.
        feedTarget = feedBase / (1.0f + 0.134f * static_cast<float>(resonance));
        break;
    case 2:
        // Amount scales (0 .. 8) the echo reads that drive the level follower, and through it the
        // cutoff column.
        gainTarget = 8.0f * u;
        break;
    default: {
        // releaseDb runs from 64 at u 0 to 24 at u 1, and the release time rises exponentially
        // with it, so a higher Rate gives a shorter release. hz runs -12 .. 48 and passes through
        // holdSmootherFrequency before the level smoother is built.
        const float hz = 60.0f * u - 12.0f;
        const float releaseDb = (1.0f - u) * 40.0f + 24.0f;
        const float releaseMs = std::exp(releaseDb * 0.11512925f);
        releaseCoeff = ZMLevelLines::releaseCoefficient(releaseMs, systemInfo->samplesPerMs);
        smoother = ZMLevelLines::smootherFor(ZMLevelLines::holdSmootherFrequency(hz, systemInfo->sampleRate),
                                             systemInfo->sampleRate);
        break;
    }
    }
}

void ZMIcebergDelay::setAttribute(int index, int value) {
    if (index == 2) {
        // Resonance, clamped to 0 .. 3, sets the row scale 0 .. 0.75, which runPiece multiplies by
        // 10 for row positions up to 7.5; the feedback is divided again for the new setting.
        resonance = value < 0 ? 0 : (value > kNumResonances - 1 ? kNumResonances - 1 : value);
        resonanceScale = 0.25f * static_cast<float>(resonance);
        feedTarget = feedBase / (1.0f + 0.134f * static_cast<float>(resonance));
    } else if (index == 3) {
        // Mode, clamped to 0 .. 2, picks LP, BP or HP. For LP and BP, level 0 .. 1 maps to note 62
        // .. 124; for HP it maps to 0 .. 126.
        mode = value < 0 ? 0 : (value > kNumModes - 1 ? kNumModes - 1 : value);
        slope = mode < 2 ? 62.0f : 126.0f;
        offset = mode <= 1 ? 62.0f : 0.0f;
    }
}

void ZMIcebergDelay::getAttributeOptions(int index, std::vector<std::string>& out) {
    // Appends to out; any other index adds nothing.
    if (index == 2)
        out.insert(out.end(), kResonanceNames, kResonanceNames + kNumResonances);
    else if (index == 3)
        out.insert(out.end(), kModeNames, kModeNames + kNumModes);
}

void ZMIcebergDelay::setdrywet(float x) {
    drywet = x;
    // runPiece uses the square of the mix ramp as the wet weight: 0.5 gives 0.25 read and 0.75
    // input.
    mixTarget = ZMClampUnit(x);
}

void ZMIcebergDelay::getParameterValueString(unsigned index, float, char* text) {
    if (index < kNumParams)
        ZMFormatValueText(text, "%s", "todo");
}

void ZMIcebergDelay::clock() {
    // The glide restarts only when the target has moved, so a steady target is not glided again
    // each tick.
    if (delayTarget != glide.target)
        glide.setTarget(delayTarget, kGlideMs, *systemInfo);
    glide.clock();
    delay.setTarget(glide.current);
    delay.clock();
    gain.setTarget(gainTarget);
    gain.clock();

    // The cutoff column from the smoothed echo level.
    float h = slope * level.y1 + offset;
    // The negated test also sends NaN to 126.
    if (!(h < 126.0f))
        h = 126.0f;
    note = h;
    // c is the note's frequency in twentieths of the sample rate (8400 Hz at 48 kHz gives 3.5). c
    // 3.7 gives column 3 and fraction 0.7; c 4.4 gives column 3 and fraction 1.4; c 0.3 truncates
    // to column 0 with fraction 0.3. From 10.5 upward the column is 10 and the fraction is 0.
    const float c = ZMKernels::noteFrequency(*systemInfo, h) * 20.0f / systemInfo->sampleRate;
    const int k = static_cast<int>(c - 0.5f);
    if (k > 10) {
        column = 10;
        columnFraction = 0.0f;
    } else {
        column = k > 0 ? k : 0;
        columnFraction = k == 10 ? 0.0f : c - static_cast<float>(k);
    }

    // The mode ramps glide between mode numbers, and runPiece truncates them, so a switch from LP
    // to HP passes through BP while the ramp is between 1 and 2.
    modeLeft.setTarget(static_cast<float>(mode));
    modeLeft.clock();
    feed.setTarget(feedTarget);
    feed.clock();
    modeRight.setTarget(static_cast<float>(mode));
    modeRight.clock();
    mix.setTarget(mixTarget);
    mix.clock();
    // Restarts the period count that blockprocess counts down.
    periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
}

void ZMIcebergDelay::blockprocess(float* left, float* right, int count) {
    // An empty or null block, or lines that are not sized, leave the buffers as they came.
    if (count < 1 || !left || !right || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    int done = 0;
    while (done < count) {
        if (periodLeft <= 0) {
            // Samples past a control period without a clock: the ramps land.
            for (ZMSampleRamp<float>* r : {&delay, &gain, &modeLeft, &modeRight, &mix, &feed})
                r->snap();
            periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
        }
        // Pieces end at control-period boundaries, so each piece runs within one clock's ramp
        // steps.
        const int n = count - done < periodLeft ? count - done : periodLeft;
        runPiece(left + done, right + done, n);
        periodLeft -= n;
        done += n;
    }
    // Output that anyNonFiniteOrAbove flags against 1e30 clears the lines and the filter states;
    // the ramps and writeIndex keep their values.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMIcebergDelay::runPiece(float* left, float* right, int n) {
    float* const lineL = lines.lines.left;
    float* const lineR = lines.lines.right;
    const std::uint64_t mask = lines.mask;
    // N is added to each read position so that positions stay non-negative for delays up to the
    // line length.
    const double N = static_cast<double>(lines.length);
    const float sH = smoother.H, sG = smoother.G;
    const float hH = highPass.H, hG = highPass.G;
    const float ex = exponent;
    // Row position p = 10 * resonanceScale * gate level; with resonance Max and the gate fully
    // open, p is 7.5.
    const float scale = resonanceScale * 10.0f;
    const int col = column;
    const float fc = columnFraction;
    const float fc1 = 1.0f - fc;
    // Starting at -1 makes the first sample of the piece blend f and q.
    float blendedAt = -1.0f;  // the resonance position f and q were blended for
    float f = 0.0f;
    float q = 0.0f;
    const float release = releaseCoeff, inputRelease = inputCoeff, gateRelease = gateCoeff;
    // The state lives in locals through the loop (the output pointers could
    // alias the members) and is written back after it.
    float dC = delay.current, kC = gain.current, mLC = modeLeft.current, mRC = modeRight.current;
    float mC = mix.current, fbC = feed.current;
    const float dS = delay.step, kS = gain.step, mLS = modeLeft.step, mRS = modeRight.step;
    const float mS = mix.step, fbS = feed.step;
    ZMLevelLines::ZMLinearPeak peakState = follower;
    ZMKernels::ZMBilinearSmoother levelState = level;
    ZMLevelLines::ZMLinearPeak inputState = inputFollower;
    ZMLevelLines::ZMLinearPeak gateState = gateFollower;
    ZMKernels::ZMBilinearSmoother lowL = lowLeft;
    ZMKernels::ZMBilinearSmoother lowR = lowRight;
    Svf sv[2] = {svf[0], svf[1]};
    float readL = lastLeft, readR = lastRight;
    std::uint32_t w = writeIndex;

    // The samples run in chunks. The read positions follow the delay ramp
    // only, so they are found for a whole chunk first; when no read of the
    // chunk reaches a sample the chunk itself writes, the reads are made
    // before the filters run and the saturator runs as a loop of its own
    // (its calls then keep no filter state alive across them).
    constexpr int kChunk = 64;
    double position[kChunk];
    float rL[kChunk], rR[kChunk];
    float hL[kChunk], hR[kChunk];
    for (int start = 0; start < n; start += kChunk) {
        const int c = n - start < kChunk ? n - start : kChunk;
        float* const outL = left + start;
        float* const outR = right + start;
        bool apart = true;
        for (int i = 0; i < c; ++i) {
            // The delay ramp steps before its value is used, as the other ramps do in runFilters.
            const float d = dC += dS;
            const std::uint32_t wi = static_cast<std::uint32_t>((w + static_cast<std::uint32_t>(i)) & mask);
            // E.g. wi 100 and d 6960.5 give P = N - 6860.5; the delay is capped at 1e12 before the
            // subtraction.
            const double P = static_cast<double>(wi) - static_cast<double>(d < kLongestDelay ? d : kLongestDelay) + N;
            position[i] = P;
            // Distance back from this sample's write slot to the highest of
            // its four reads; the reads span that distance and 3 more.
            const auto top = static_cast<std::int64_t>(ZMLevelLines::ZMPowerLines::floorOf(P)) + 2;
            const std::uint64_t back = (static_cast<std::uint64_t>(wi) - static_cast<std::uint64_t>(top)) & mask;
            // back within 64 means a read may reach a slot this chunk writes, and back + 3 at or
            // past the mask means the four reads wrap round to the write slot; either sends the
            // chunk to the per-sample path.
            if (back <= static_cast<std::uint64_t>(kChunk) || back + 3 >= mask)
                apart = false;
        }
        if (apart) {
            // Every read of the chunk is made before any slot of the chunk is written, which the
            // apart test allows.
            for (int i = 0; i < c; ++i)
                ZMLevelLines::ZMPowerLines::readPair(lineL, lineR, position[i], mask, rL[i], rR[i]);
        }
        // The filters, split by whether the reads were made ahead.
        auto runFilters = [&](auto apartTag) __attribute__((always_inline)) {
            for (int i = 0; i < c; ++i) {
                const float inL = outL[i];
                const float inR = outR[i];
                const float k = kC += kS;
                const float mL = mLC += mLS;
                const float mR = mRC += mRS;
                const float m = mC += mS;
                const float fb = fbC += fbS;

                // The level follower tracks the smaller of the previous sample's two reads times
                // the Amount ramp; clock turns level.y1 into the cutoff column.
                levelState.run(peakState.run(k * (readL < readR ? readL : readR), release), sH, sG);
                // An input-follower value above 0.001 sets the gate to 1; the gate follower
                // smooths that 0 or 1 into g.
                const float gate = inputState.run(inL, inputRelease) > 0.001f ? 1.0f : 0.0f;
                const float g = gateState.run(gate, gateRelease);

                // Resonance row and blend (the row fraction runs up to 1.5).
                const float p = scale * g;
                if (p != blendedAt) {  // the gate level mostly holds still, and so do f and q
                    blendedAt = p;
                    // E.g. p 7.5 gives row 7 and fr 0.5, while p 0.3 truncates to row 0 with fr
                    // 0.3. The row is held so that row + 1 is at most the last row.
                    int row = static_cast<int>(p - 0.5f);
                    row = row < 0 ? 0 : (row > kFilterTableSide - 2 ? kFilterTableSide - 2 : row);
                    const float fr = p - static_cast<float>(row);
                    const float fr1 = 1.0f - fr;
                    f = entry(s121FILTER1, row, col) * fr1 * fc1 + entry(s121FILTER1, row, col + 1) * fr1 * fc
                        + entry(s121FILTER1, row + 1, col) * fr * fc1 + entry(s121FILTER1, row + 1, col + 1) * fr * fc;
                    q = entry(s121FILTER2, row, col) * fr1 * fc1 + entry(s121FILTER2, row, col + 1) * fr1 * fc
                        + entry(s121FILTER2, row + 1, col) * fr * fc1 + entry(s121FILTER2, row + 1, col + 1) * fr * fc;
                }

                float outs[2];
                const float reads[2] = {readL, readR};
                const float modes[2] = {mL, mR};
                for (int ch = 0; ch < 2; ++ch) {
                    Svf& s = sv[ch];
                    // Band updates from the old high and low from the new band; high is the input
                    // less q times band and less low. The input is the previous sample's read.
                    s.band = s.band + f * s.high;
                    s.low = s.low + f * s.band;
                    s.high = reads[ch] - q * s.band - s.low;
                    const int sel = static_cast<int>(modes[ch]);
                    outs[ch] = sel == 0 ? s.low : (sel == 1 ? s.band : (sel == 2 ? s.high : 0.0f));
                }

                // The filter output times the feedback ramp is added to the input to form the line
                // input.
                const float xL = outs[0] * fb + inL;
                const float xR = outs[1] * fb + inR;
                if constexpr (decltype(apartTag)::value) {
                    // On the apart path the high-passed values wait in hL and hR for the write
                    // loop, and the output takes this sample's read made ahead.
                    hL[i] = xL - lowL.run(xL, hH, hG);
                    hR[i] = xR - lowR.run(xR, hH, hG);
                    readL = rL[i];
                    readR = rR[i];
                } else {
                    // On the per-sample path the read comes before slot w is written, the same
                    // order the apart path keeps for the whole chunk.
                    const float sL = ZMKernels::shape(xL - lowL.run(xL, hH, hG), ex);
                    const float sR = ZMKernels::shape(xR - lowR.run(xR, hH, hG), ex);
                    ZMLevelLines::ZMPowerLines::readPair(lineL, lineR, position[i], mask, readL, readR);
                    lineL[w] = sL;
                    lineR[w] = sR;
                    w = static_cast<std::uint32_t>((w + 1) & mask);
                }

                // The wet weight is the squared mix and the dry weight its complement, so the two
                // always sum to 1.
                const float V = m * m;
                outL[i] = readL * V + inL * (1.0f - V);
                outR[i] = readR * V + inR * (1.0f - V);
            }
        };
        if (apart)
            runFilters(std::true_type{});
        else
            runFilters(std::false_type{});
        if (apart) {
            // Shapes and writes the chunk's line inputs in order from w, then moves w past the
            // chunk.
            for (int i = 0; i < c; ++i) {
                const std::uint32_t wi = static_cast<std::uint32_t>((w + static_cast<std::uint32_t>(i)) & mask);
                lineL[wi] = ZMKernels::shape(hL[i], ex);
                lineR[wi] = ZMKernels::shape(hR[i], ex);
            }
            w = static_cast<std::uint32_t>((w + static_cast<std::uint32_t>(c)) & mask);
        }
    }
    // Ramps, followers, filter states, last reads and the write index go back to the members for
    // the next piece.
    delay.current = dC;
    gain.current = kC;
    modeLeft.current = mLC;
    modeRight.current = mRC;
    mix.current = mC;
    feed.current = fbC;
    follower = peakState;
    level = levelState;
    inputFollower = inputState;
    gateFollower = gateState;
    lowLeft = lowL;
    lowRight = lowR;
    svf[0] = sv[0];
    svf[1] = sv[1];
    lastLeft = readL;
    lastRight = readR;
    writeIndex = w;
}

void ZMIcebergDelay::restartSignal() {
    // Clears the lines, followers, smoothers, filter states and last reads; the ramps, the glide,
    // the cutoff column and writeIndex stay.
    lines.lines.clear(lines.lines.capacity);
    follower = ZMLevelLines::ZMLinearPeak{};
    level = ZMKernels::ZMBilinearSmoother{};
    inputFollower = ZMLevelLines::ZMLinearPeak{};
    gateFollower = ZMLevelLines::ZMLinearPeak{};
    lowLeft = ZMKernels::ZMBilinearSmoother{};
    lowRight = ZMKernels::ZMBilinearSmoother{};
    svf[0] = svf[1] = Svf{};
    lastLeft = lastRight = 0.0f;
}
