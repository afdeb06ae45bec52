/*
 * Runs a pitch-shifting stereo delay. Each side reads its line at an offset from the write index
 * through two taps whose phases advance by a pitch amount; it weights the taps by the triangle
 * window, limits and fades their sum, and writes it back with ramped feedback onto the input,
 * which may be filtered first. The offset comes from the side's sync mode, either a tempo list
 * entry or a free time. clock runs the control ramps, and on an offset change it fades the side
 * out, takes the new offset and fades back in. startPeriod fixes the pitch amount and the filter
 * for each control period, prepare resets lines, phases and ramps, and the mixer blends the dry
 * block with the wet work buffers.
 */
#include "Shared/ZMLib/Delays/ZMPitchDelayBrisqua.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const kSyncModeNames[ZMPitchDelayBrisqua::kNumSyncModes] = {"Sync", "SyncTP", "Free"};
const char* const kOptionNames[ZMPitchDelayBrisqua::kNumFilterOptions] = {
    "Pitch",   "+LP ", "+LP Q", "+Comb ", "+Comb Q", "+HP",   "+HP Q",  "-LP ", "-LP Q", "-Comb ",
    "-Comb Q", "-HP",  "-HP Q", "LP",     "LP Q",    "Comb ", "Comb Q", "HP",   "HP Q"};
// Filter type of each option: LP 2, Comb 3, HP 0 (options 0 to 2 all 2).
constexpr int kOptionType[ZMPitchDelayBrisqua::kNumFilterOptions] = {2, 2, 2, 3, 3, 0, 0, 2, 2, 3,
                                                                     3, 0, 0, 2, 2, 3, 3, 0, 0};

const ZMSyncList& listOf(unsigned mode) {
    // Mode 0 takes the straight list; any other mode passed here takes the list with TP entries.
    return mode == 0 ? *getSyncListSmallHalfTo128Straight() : *getSyncListHalfTo128StraightWithTP();
}

// Index trunc((count - 1) x y + 0.5) in single precision, y held to 0 .. 1.
unsigned listIndex(const ZMSyncList& list, float y) {
    const float u = ZMClampUnit(y);
    // This rounds to the nearest entry: with 10 entries, y = 0.5 gives trunc(9 x 0.5 + 0.5) = 5.
    const int i = static_cast<int>((list.countF - 1.0f) * u + 0.5f);
    return static_cast<unsigned>(i < 0 ? 0 : i);
}

// Four beats at the slowest tempo and the sample rate, plus the guard sample.
double linesFor(float sampleRate) {
    const double slowest = static_cast<double>(sampleRate) * 60.0 / ZMSystemInfo::kMinTempo;
    // onBPMChange uses at most capacity - 1 of this.
    return std::floor(slowest * 4.0) + 2.0;
}

}  // namespace

ZMPitchDelayBrisqua::ZMPitchDelayBrisqua(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      window(32),
      mixer(0, 1.0f),
      fade{ZMSampleRamp<double>(&info, 1e-8), ZMSampleRamp<double>(&info, 1e-8)},
      feedback(&info, 1e-8),
      filter(info) {
    window.setWindowType(kWindowTri);
    // The reader spans the phases from the start, so that a block before the
    // first prepare already reads inside the table.
    window.start = 0;
    window.size = ZMPitchTaps::kPhaseSpan;
    window.invSize = 1.0 / ZMPitchTaps::kPhaseSpan;
    std::snprintf(effectName, kZMEffectNameSize, "%s", "PitchDelay");
    const char* const names[kNumParams] = {"Delay Left", "Delay Right", "Feedback", "Pitch"};
    nameParameters(names, kNumParams);
    // Sizes the lines and sets the line length before the start values are stored.
    onSRATEChange();
    const float start[kNumParams] = {0.75f, 0.75f, 0.5f, 0.75f};
    // setParameter only stores, so these values first act when prepare, clock or startPeriod read
    // them.
    for (unsigned i = 0; i < kNumParams; ++i)
        setParameter(i, start[i]);
    // The limiter keeps the integer rate of construction.
    const double c = ZMPitchTaps::limiterCoefficient(info.sampleRateInt);
    for (ZMPitchTaps::ZMTapLimiter& l : limiter) {
        l.attack = c;
        l.release = c;
    }
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
    period = info.cRateInt > 0 ? info.cRateInt : 1;
    // Each work buffer holds one control period. runPiece never gets more, since startPeriod sets
    // periodLeft to this same period.
    workLeft = ZMAlocAlignedFloat(static_cast<unsigned long>(period));
    workRight = ZMAlocAlignedFloat(static_cast<unsigned long>(period));
    // The state is worked out again because onSRATEChange ran before the work buffers were
    // allocated.
    playState = linesHeld && workLeft && workRight ? 0 : 1;
}

ZMPitchDelayBrisqua::~ZMPitchDelayBrisqua() {
    // Leaves the tempo-client list before freeing the buffers and the lines.
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    ZMDeAlocAligned(workLeft);
    ZMDeAlocAligned(workRight);
    lines.release();
}

void ZMPitchDelayBrisqua::onBPMChange() {
    if (!lines.valid())
        return;
    // Example: 120 BPM at 48 kHz gives 96,000 samples; the length is held to 1 .. capacity - 1.
    const int L = static_cast<int>(systemInfo->samplesPerBeatF * 4.0f);
    const int most = static_cast<int>(lines.capacity) - 1;
    lineLength = L < 1 ? 1 : (L < most ? L : most);
    if (writeIndex >= lineLength)
        writeIndex = 0;
}

void ZMPitchDelayBrisqua::onSRATEChange() {
    // No memory manager is passed. If this fails, playState becomes 1 and blockprocess leaves the
    // audio as it is.
    linesHeld = lines.hold(linesFor(systemInfo->sampleRate), nullptr);
    playState = linesHeld && workLeft && workRight ? 0 : 1;
    onBPMChange();
}

int ZMPitchDelayBrisqua::getSamplesForSyncMode(unsigned mode, const ZMSystemInfo& info, float y) {
    const float u = ZMClampUnit(y);
    // Free time: u = 0 gives one beat plus 64 samples and u = 1 gives 64. Modes other than the two
    // lists and free give 0.
    if (mode == kFreeMode)
        return static_cast<int>((1.0f - u) * info.samplesPerBeatF + 64.0f);
    if (mode > 1)
        return 0;
    const ZMSyncList& list = listOf(mode);
    // Tempo-synced: samples per beat times the length of the rounded entry.
    return static_cast<int>(info.samplesPerBeat * list.entryAt(listIndex(list, u)).length);
}

const char* ZMPitchDelayBrisqua::getTextForSyncMode(unsigned mode, float y, char* text) const {
    if (!text)
        return text;
    const float u = ZMClampUnit(y);
    if (mode == kFreeMode) {
        // A rate of 0 or below is read as 1, so the division stays finite.
        const float rate = systemInfo->sampleRate > 0.0f ? systemInfo->sampleRate : 1.0f;
        // Example: at 48 kHz with 24,000 samples per beat, u = 0.5 gives 12,064 samples, or 251
        // ms, shown as whole milliseconds. 1000 ms and more appear in seconds; below 100 ms the
        // whole-millisecond count is shown with two decimals.
        const int samples = static_cast<int>((1.0f - u) * systemInfo->samplesPerBeatF) + 64;
        const unsigned ms = static_cast<unsigned>(static_cast<float>(samples) / rate * 1000.0f);
        if (ms >= 1000)
            ZMFormatValueText(text, "%2.2f s", static_cast<double>(ms) * 0.001);
        else if (ms > 99)
            ZMFormatValueText(text, "%2.0f ms", static_cast<double>(ms));
        else
            ZMFormatValueText(text, "%2.2f ms", static_cast<double>(ms));
    } else if (mode <= 1) {
        const ZMSyncList& list = listOf(mode);
        ZMFormatValueText(text, "%s", list.entryAt(listIndex(list, u)).name);
    } else {
        ZMFormatValueText(text, "%s", ".");
    }
    return text;
}

const char* ZMPitchDelayBrisqua::filterOptionName(int option) {
    return option >= 0 && option < kNumFilterOptions ? kOptionNames[option] : "";
}

void ZMPitchDelayBrisqua::setParameter(unsigned index, float value) {
    // Only stores; clock, startPeriod and prepare read the values when they run.
    if (index < kNumParams)
        values[index] = value;
}

void ZMPitchDelayBrisqua::setAttribute(int index, int value) {
    if (index == 0 || index == 1) {
        // Any value is stored, and readers treat a negative mode as 3. Index 2 is ignored.
        syncMode[index] = value;
    } else if (index == 3) {
        // An option above the last becomes 0. A negative one is kept and gets type 2, but runs no
        // filter, because every filter call needs an option above 0.
        filterOption = value > kNumFilterOptions - 1 ? 0 : value;
        filterType = filterOption >= 0 ? kOptionType[filterOption] : 2;
    }
}

int ZMPitchDelayBrisqua::getAttribute(int index) const {
    if (index == 0 || index == 1)
        return syncMode[index];
    return index == 3 ? filterOption : 0;
}

void ZMPitchDelayBrisqua::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == 0 || index == 1)
        out.insert(out.end(), kSyncModeNames, kSyncModeNames + kNumSyncModes);
    else if (index == 3)
        out.insert(out.end(), kOptionNames, kOptionNames + kNumFilterOptions);
}

void ZMPitchDelayBrisqua::setdrywet(float x) {
    drywet = x;
    mixer.setMix(x);
}

void ZMPitchDelayBrisqua::getParameterValueString(unsigned index, float x, char* text) {
    if (index <= kDelayRight) {
        const int mode = syncMode[index];
        // The text uses 1 - x, as targetOffset does, so it names the time the delay will use.
        getTextForSyncMode(mode < 0 ? 3u : static_cast<unsigned>(mode), 1.0f - x, text);
    } else if (index == kFeedback) {
        // Feedback shows as 0 .. 100 and pitch as -100 .. 100.
        ZMFormatValueText(text, "%3.2f", static_cast<double>(100.0f * x));
    } else if (index == kPitch) {
        ZMFormatValueText(text, "%3.2f", static_cast<double>(200.0f * x - 100.0f));
    }
}

float ZMPitchDelayBrisqua::targetOffset(int side) const {
    const int mode = syncMode[side];
    const unsigned m = mode < 0 ? 3u : static_cast<unsigned>(mode);
    // Example (free mode, x = 0.75, 24,000 samples per beat): y = 0.25 gives 18,064 samples, plus
    // kPhaseDistance.
    return static_cast<float>(getSamplesForSyncMode(m, *systemInfo, 1.0f - ZMClampUnit(values[side]))
                              + ZMPitchTaps::kPhaseDistance);
}

float ZMPitchDelayBrisqua::cutoff() const {
    const float p = ZMClampUnit(values[kPitch]);
    // Options 7 .. 12 (the "-" set) run the cutoff opposite to the pitch value.
    return filterOption >= 7 && filterOption <= 12 ? 1.0f - p : p;
}

float ZMPitchDelayBrisqua::resonance() const {
    // Odd options, the names without Q, get 0.74 and even ones get 0.99; option 1 gives 0.74 and
    // option 2 gives 0.99.
    return (filterOption & 1) != 0 ? 0.74f : 0.99f;
}

double ZMPitchDelayBrisqua::pitchAmount(float pitch) const {
    if (filterOption >= kFirstUnshiftedOption)
        return 0.0;
    const double p = static_cast<double>(ZMClampUnit(pitch));
    // Below the middle the curve reaches -0.5 (4 x (-0.5)^3) and above it 1 ((2 x 1 - 1)^3). p =
    // 0.75 gives 0.125, p = 0.25 gives -0.0625, and both halves meet at 0 for p = 0.5.
    if (p <= 0.5) {
        const double d = p - 0.5;
        return 4.0 * d * d * d;
    }
    const double d = 2.0 * p - 1.0;
    return d * d * d;
}

void ZMPitchDelayBrisqua::clock() {
    for (int side = 0; side < 2; ++side) {
        const float target = targetOffset(side);
        // A changed offset first fades the side out. Once the fade is at 0.001 or below, the new
        // offset is taken and the fade heads back to 1, so the jump in read position happens while
        // the side is nearly silent.
        if (target != offset[side]) {
            if (fade[side].current <= 0.001) {
                offset[side] = target;
                fade[side].setTarget(1.0);
            } else {
                fade[side].setTarget(0.0);
            }
        }
        fade[side].clock();
    }
    feedback.setTarget(static_cast<double>(ZMClampUnit(values[kFeedback])));
    feedback.clock();
    periodLeft = 0;  // the next sample starts a new control period
    clocked = true;
}

bool ZMPitchDelayBrisqua::prepare() {
    // Everything starts as if the targets had always been in place: offsets at their targets,
    // fades full, feedback at its value and lines empty.
    writeIndex = 0;
    for (int side = 0; side < 2; ++side) {
        offset[side] = targetOffset(side);
        fade[side].jumpTo(1.0);
    }
    feedback.jumpTo(static_cast<double>(ZMClampUnit(values[kFeedback])));
    lines.clear(lines.capacity);
    // Tap A starts kPhaseDistance ahead of tap B.
    phaseA = ZMPitchTaps::kPhaseDistance;
    phaseB = 0.0;
    window.start = 0;
    window.size = ZMPitchTaps::kPhaseSpan;
    window.invSize = 1.0 / ZMPitchTaps::kPhaseSpan;
    if (filterOption > 0)
        filter.prepare(filterType, cutoff(), resonance());
    // periodLeft 0 with clocked set makes the next block start a period without snapping the
    // ramps.
    periodLeft = 0;
    clocked = true;
    return true;
}

void ZMPitchDelayBrisqua::startPeriod() {
    // What the design computes once per block runs once per control period.
    amount = pitchAmount(values[kPitch]);
    if (filterOption > 0)
        filter.clock(filterType, cutoff(), resonance(), period);
    periodLeft = period;
}

void ZMPitchDelayBrisqua::blockprocess(float* left, float* right, int count) {
    if (count < 1 || !left || !right || playState == 1 || !lines.valid() || lineLength < 1)
        return;
    ZMDenormalGuard guard;
    int done = 0;
    while (done < count) {
        if (periodLeft <= 0) {
            if (!clocked) {
                // Samples running past a control period without a clock: the
                // ramps land where they were heading.
                fade[0].snap();
                fade[1].snap();
                feedback.snap();
            }
            // Cleared here and set again by clock; a period that ends with it still false had no
            // clock.
            clocked = false;
            startPeriod();
        }
        // n is at most periodLeft, which is at most period, the size the work buffers hold.
        const int n = count - done < periodLeft ? count - done : periodLeft;
        runPiece(left + done, right + done, n);
        periodLeft -= n;
        done += n;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMPitchDelayBrisqua::runPiece(float* left, float* right, int n) {
    std::memcpy(workLeft, left, sizeof(float) * static_cast<unsigned>(n));
    std::memcpy(workRight, right, sizeof(float) * static_cast<unsigned>(n));
    // Only the copy that feeds the lines is filtered; the dry samples in left and right stay
    // untouched until the mixer.
    if (filterOption > 0)
        filter.blockprocessRealFinite(workLeft, workRight, n);  // the two halves run side by side

    const int L = lineLength;
    float* const line[2] = {lines.left, lines.right};
    float* const work[2] = {workLeft, workRight};
    const float* table = window.table;
    const int wStart = window.start;
    const double wInv = window.invSize;
    const double a = amount;
    // Above a = 0.85 the loop gives up 1.5 a - 1.275 of its gain.
    const double cut = a > 0.85 ? 1.5 * a - 1.275 : 0.0;
    int w = writeIndex;
    // Write index - offset of each side, wrapped fully into the line once
    // (an offset set for a slower tempo may lie lines back) and then moved
    // along with the write index; a tap adds its phase to it.
    const double span = static_cast<double>(L);
    double base[2];
    for (int ch = 0; ch < 2; ++ch)
        base[ch] = ZMPitchTaps::wrapPosition(static_cast<double>(w) - static_cast<double>(offset[ch]), L);
    // Only positions that reach past the end pay for a wrap.
    auto inside = [span, L](double position) {
        return position < span ? position : ZMPitchTaps::wrapPosition(position, L);
    };
    for (int i = 0; i < n; ++i) {
        const float gA = ZMPitchTaps::windowWeight(table, phaseA, wStart, wInv);
        const float gB = ZMPitchTaps::windowWeight(table, phaseB, wStart, wInv);
        // The feedback ramp steps once per sample for both channels.
        const double f = feedback.advance() - cut;
        for (int ch = 0; ch < 2; ++ch) {
            const float tA = ZMPitchTaps::readTapInside(line[ch], inside(base[ch] + phaseA), L);
            const float tB = ZMPitchTaps::readTapInside(line[ch], inside(base[ch] + phaseB), L);
            base[ch] += 1.0;
            if (base[ch] >= span)
                base[ch] -= span;
            // The fade scales both what is heard and what is fed back, since the same s goes to
            // the line and to the work buffer.
            float s = limiter[ch].run(tA * gA + tB * gB);
            s = static_cast<float>(s * fade[ch].advance());
            // Written after both taps are read: the faded wet sound times feedback, plus the
            // filtered input.
            line[ch][w] = static_cast<float>(s * f + work[ch][i]);
            // The work buffer now holds the wet signal for the mixer.
            work[ch][i] = s;
        }
        if (++w >= L)
            w = 0;
        // Both phases move by the same pitch amount a each sample.
        phaseA = ZMPitchTaps::advancePhase(phaseA, a);
        phaseB = ZMPitchTaps::advancePhase(phaseB, a);
    }
    writeIndex = w;
    mixer.doMix(left, right, workLeft, workRight, static_cast<unsigned>(n));
}

void ZMPitchDelayBrisqua::restartSignal() {
    lines.clear(lines.capacity);
    // Phases, fades and feedback keep their state; lines, limiter envelopes and the filter start
    // over.
    for (ZMPitchTaps::ZMTapLimiter& l : limiter)
        l.envelope = 0.0;
    if (filterOption > 0)
        filter.prepare(filterType, cutoff(), resonance());
}
