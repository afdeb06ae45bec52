/*
 * Runs the tempo-synced cascade chorus. blockprocess counts samples and calls internalclock once
 * per control period. internalclock glides D and Width, steps the sine LFO and sets the four delay
 * ramps. runChannel then filters each channel, writes it into its two lines and reads them back,
 * once per sample. All four lines share one write index and one length, so onSRATEChange resizes
 * them together and longestBase caps D from that length. restartSignal clears lines and filter
 * state when the output breaks, while phase, glides and ramps keep their values.
 */
#include "Shared/ZMLib/Modulation/ZMChorusOrlo2.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

// Read as kNotes[ZMListIndex(Rate)], with frequency = sampleRate / (samplesPerBeat x entry); at
// 120 BPM and 44.1 kHz (22050 samples per beat) the entry 1.0 gives 2 Hz and 16.0 gives 0.125 Hz.
const float ZMChorusOrlo2::kNotes[kNoteCount] = {
    16.0f,     12.0f,  8.0f,     6.0f,      4.0f,    3.0f,      2.666664f, 2.0f,     1.5f,
    1.333333f, 1.0f,   0.75f,    0.666667f, 0.5f,    0.375f,    0.333333f, 0.25f,    0.1875f,
    0.166667f, 0.125f, 0.09375f, 0.083333f, 0.0625f, 0.046875f, 0.041667f, 0.03125f, 0.020833f};

namespace {

// Interpolated read r = w - delay; r at -1 or below wraps once, and a
// position still outside the line reads point 0.
inline float lineRead(const float* buffer, int len, int w, float delay) {
    // Example: w = 5, delay = 10.25, len = 2200 gives r = -5.25, wrapped to 2194.75, which blends
    // points 2194 and 2195 by 0.75.
    float r = static_cast<float>(w) - delay;
    if (r <= -1.0f)
        r += static_cast<float>(len);
    // The negated test also sends NaN here; values between -1 and 0 pass and truncate to i = 0.
    if (!(r > -1.0f && r < static_cast<float>(len)))
        r = 0.0f;
    const int i = static_cast<int>(r);
    // At the last point the partner wraps to point 0.
    const int next = i + 1 < len ? i + 1 : 0;
    return buffer[i] + (r - static_cast<float>(i)) * (buffer[next] - buffer[i]);
}

}  // namespace

ZMChorusOrlo2::Channel::Channel(ZMSystemInfo& info, float snap)
    : first(&info, snap),
      second(&info, snap),
      firstLine(info.memoryManager, true, true),
      secondLine(info.memoryManager, true, true) {}

ZMChorusOrlo2::ZMChorusOrlo2(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 4, info, list),
      mix(&info, 1e-7f),
      feedback(&info, 1e-7f),
      left(info, 1e-7f),
      right(info, 1e-10f) {
    std::snprintf(effectName, kZMEffectNameSize, "zm_cr2");
    // Starting counter at the control length makes the first processed sample run internalclock.
    counter = info.cRateInt;
    // Both glides start snapped at 0; internalclock then moves them towards their targets over 36
    // ms.
    base.current = base.target = 0.0f;
    width.current = width.target = 0.0f;
    // Computes ratio, which the Depth conversion in setParameter reads, sizes the lines and sets
    // the LFO frequency.
    onSRATEChange();
    const char* const names[4] = {"rate", "depth", "feed", "width"};
    const float starts[4] = {0.2899f, 0.0499f, 0.0f, 0.07f};
    startParameters(names, starts, 4);
    // Mix target 0: blocks pass untouched until setdrywet raises it.
    setdrywet(0.0f);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMChorusOrlo2::~ZMChorusOrlo2() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMChorusOrlo2::onBPMChange() {
    setParameter(0, values[0]);
}

void ZMChorusOrlo2::onSRATEChange() {
    // 0.000022675737 is 1/44100, so ratio is 1 at 44.1 kHz and about 2.18 at 96 kHz; lines get
    // 2200 x ratio samples, at least 64.
    ratio = systemInfo->sampleRate * 0.000022675737f;
    int n = static_cast<int>(ratio * 2200.0f);
    if (n < 64)
        n = 64;
    const unsigned long want = static_cast<unsigned long>(n);
    for (Channel* c : {&left, &right})
        for (ZMArray<float>* line : {&c->firstLine, &c->secondLine})
            if (!line->resize(want))
                playState = 1;
    length = n;
    // The shared write index must stay inside the new length.
    if (write >= n)
        write = 0;
    // frequency depends on the sample rate, so Rate is applied again.
    onBPMChange();
}

float ZMChorusOrlo2::longestBase() const {
    // One sample of margin over the two the reads need keeps the ramps'
    // rounding inside too.
    const float room = static_cast<float>(length - 3);
    // The second tap reads up to (3 + 1) D and the right first tap up to (2 + 1) D + 16, hence the
    // smaller of room / 4 and (room - 16) / 3; at length 2200, room 2197 gives 549.25 against 727,
    // so D stays at or below 549.25 samples.
    const float byFour = room * 0.25f;
    const float byRightFirst = (room - 16.0f) * (1.0f / 3.0f);
    return byFour < byRightFirst ? byFour : byRightFirst;
}

void ZMChorusOrlo2::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0: {
        rateValue = u;
        const double beats = systemInfo->samplesPerBeat * kNotes[ZMListIndex(u, kNoteCount)];
        // beats is the LFO period in samples; a tempo of 0 gives frequency 0 and a frozen LFO.
        frequency = beats > 0.0 ? static_cast<float>(systemInfo->sampleRate / beats) : 0.0f;
        break;
    }
    case 1:
        depthValue = u;
        // D in samples: Depth 0 gives 32, Depth 1 gives 544 at 44.1 kHz, and the start value
        // 0.0499 about 33.3.
        depthTarget = 512.0f * u * u * ratio + 32.0f;
        break;
    case 2:
        feedValue = u;
        // It reaches runChannel through the feedback ramp, stepped in internalclock.
        feedbackTarget = 0.8f * u;
        break;
    default:
        widthValue = u;
        break;
    }
}

void ZMChorusOrlo2::setdrywet(float x) {
    drywet = x;
    mix.setTarget(0.99f * ZMClampUnit(x));
}

void ZMChorusOrlo2::internalclock() {
    const ZMSystemInfo& info = *systemInfo;
    mix.clock();
    const float longest = longestBase();
    const float target = depthTarget < longest ? depthTarget : longest;
    // The glide is re-aimed only when the held target changes, so a steady Depth does not restart
    // it each period.
    if (target != base.target)
        base.setTarget(target, 36.0f, info);
    base.clock();
    // After a sample-rate change a shorter line can leave the glide above the new limit; this
    // clamp keeps the reads inside.
    if (base.current > longest)
        base.current = longest;
    const float D = base.current;
    phase += frequency * info.cPeriod;
    // Phase may end at exactly 1.0; only values above 1 wrap.
    while (phase > 1.0f)
        phase -= 1.0f;
    lfo = ZMWaveTableRead(eSineTable, phase);
    // Example: D = 100 and lfo = 0.5 set the left first delay to 250 and the second to 350
    // samples.
    left.first.setTarget((2.0f + lfo) * D);
    left.first.clock();
    feedback.setTarget(feedbackTarget);
    feedback.clock();
    left.second.setTarget((2.0f + lfo) * D + D);
    left.second.clock();
    if (widthValue != width.target)
        width.setTarget(widthValue, 36.0f, info);
    const float before = width.current;
    width.clock();
    // rightExtra follows only while the glide moves; Width 1 adds 16 samples to the right first
    // line.
    if (width.current != before)
        rightExtra = 16.0f * width.current;
    const float A = width.current;
    const float sources[3] = {lfo, -lfo, -lfo};
    // For A in 0..1 sa reads entry 0 and sb entry 1, or both the same entry at A = 0 and A = 1, so
    // rightLfo = lfo (1 - 2A): A = 0 copies the left LFO, 0.5 gives 0 and 1 inverts it.
    const float sa = sources[static_cast<int>(A + 0.0000001f)];
    const float sb = sources[static_cast<int>(A + 0.999999f)];
    rightLfo = sa + (A - std::trunc(A)) * (sb - sa);
    // Example: D = 100, lfo = 0.5, Width 1 gives rightLfo -0.5 and a right first delay of 150 + 16
    // = 166 samples.
    right.first.setTarget((2.0f + rightLfo) * D + rightExtra);
    right.first.clock();
    right.second.setTarget((2.0f + rightLfo) * D + D);
    right.second.clock();
}

void ZMChorusOrlo2::runChannel(Channel& c, float x, float m, float fb, float& out) {
    const float d1 = c.first.advance();
    // The input is scaled by m here and the output crossfaded by m again, so the wet part grows
    // with m squared.
    c.high = x * m - c.band - c.low;
    c.band += 0.03f * c.high;
    c.low += 0.03f * c.band;
    float* const a = c.firstLine.data();
    // Each line is written before it is read, so a delay under one sample still reads the new
    // input; feedback uses the previous sample's output.
    a[write] = c.high + fb * c.firstOut;
    c.firstOut = lineRead(a, length, write, d1);
    const float d2 = c.second.advance();
    float* const b = c.secondLine.data();
    // The second line is fed from the first line's output, so the two delays add along that path.
    b[write] = c.firstOut + fb * c.secondOut;
    c.secondOut = lineRead(b, length, write, d2);
    c.wet = c.firstOut + c.secondOut;
    out = x + (c.wet - x) * m;
}

void ZMChorusOrlo2::blockprocess(float* l, float* r, int count) {
    if (count <= 0 || playState == 1)
        return;
    // A current mix of 0 means the module was silent; with a target of 0 too the block is left as
    // it is.
    if (mix.current == 0.0f) {
        if (mix.target == 0.0f)
            return;
        // When the mix starts rising, LFO phase and filter state restart and counter forces an
        // internal clock on the first sample; the lines keep their contents.
        phase = 0.0f;
        for (Channel* c : {&left, &right})
            c->high = c->band = c->low = c->firstOut = c->secondOut = 0.0f;
        counter = systemInfo->cRateInt;
    }
    ZMDenormalGuard guard;
    // A control length of 0 or below counts as 1, which clocks on every sample.
    const int C = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
    for (int j = 0; j < count; ++j) {
        if (++counter >= C) {
            counter = 0;
            internalclock();
        }
        const float m = mix.advance();
        const float dryL = l[j];
        const float dryR = r[j];
        const float fb = feedback.advance();
        runChannel(left, dryL, m, fb, l[j]);
        runChannel(right, dryR, m, fb, r[j]);
        // One write index serves all four lines and moves after both channels have run.
        write = write + 1 >= length ? 0 : write + 1;
    }
    // Non-finite output or output above 1e30, or broken wet or filter state, triggers
    // restartSignal; the block just written out is left as it is.
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(left.wet)
        || !std::isfinite(right.wet) || !std::isfinite(left.low) || !std::isfinite(right.low))
        restartSignal();
}

// Phase, glides and ramps keep their values, so the modulation continues after the clear.
void ZMChorusOrlo2::restartSignal() {
    for (Channel* c : {&left, &right}) {
        for (float& s : c->firstLine)
            s = 0.0f;
        for (float& s : c->secondLine)
            s = 0.0f;
        c->high = c->band = c->low = c->firstOut = c->secondOut = c->wet = 0.0f;
    }
}

void ZMChorusOrlo2::getParameterValueString(unsigned, float, char* text) {

    // Every parameter shows the same text.
    ZMFormatValueText(text, "%s", "todo");
}
