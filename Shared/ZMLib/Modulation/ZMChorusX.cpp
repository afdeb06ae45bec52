/*
 * Implements the shared voice engine, its pre-filtered line and the three chorus modules built on
 * them. Once per control period, clock steps the Stereo and mix ramps and the engine's LFOs, which
 * give new targets to the four tap ramps. For each sample, blockprocess advances the ramps, writes
 * the scaled input into a line, reads the taps relative to the index just written and only then
 * moves the index on. A non-finite or huge output clears the lines and their filter, and LFOs and
 * ramps are left alone.
 */
#include "Shared/ZMLib/Modulation/ZMChorusX.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"

#include <cmath>
#include <cstdio>

namespace {

// 1/sqrt(3), applied to the direct voice and to the line input alike.
constexpr float kVoiceGain = 0.57735026f;
// 1/sqrt(2), the scale of the mono sum and of the Y cross-blend.
constexpr float kHalfPower = 0.707107f;

void todoText(char* text) {
    ZMFormatValueText(text, "%s", "todo");
}

}  // namespace

ZMChorusVoices::ZMChorusVoices(ZMSystemInfo& info) {
    // The tap ramps get their targets on the first clock.
    for (ZMSampleRamp<float>& t : taps)
        t = ZMSampleRamp<float>(&info, 1e-7f);
}

void ZMChorusVoices::setRate(float x) {
    // The 0.04 offset keeps the LFOs moving at F = 0 (0.16 Hz and about 0.129 Hz); F = 1 gives
    // 4.16 Hz and about 3.366 Hz.
    const float f = ZMClampUnit(x) + 0.04f;
    rateA = 4.0f * f;
    rateB = 3.236068f * f;
}

void ZMChorusVoices::setDepth(float x, float samplesPerMs) {
    const float d = ZMClampUnit(x) + 0.05f;
    // Example at 44.1 samples per ms and Depth 1: d = 1.05, centreA about 185.2 samples swinging
    // 92.6 to 277.8, centreB about 220.6 swinging 110.3 to 330.9.
    centreA = 4.0f * d * samplesPerMs;
    amplitudeA = 0.5f * centreA;
    centreB = 4.76394f * d * samplesPerMs;
    amplitudeB = 0.5f * centreB;
}

void ZMChorusVoices::clock(const ZMSystemInfo& info) {
    // Phases wrap only above 1, so 1.0 itself may be read.
    phaseA += rateA * info.cPeriod;
    while (phaseA > 1.0f)
        phaseA -= 1.0f;
    lfoA = ZMWaveTableRead(eSineTable, phaseA);
    phaseB += rateB * info.cPeriod;
    while (phaseB > 1.0f)
        phaseB -= 1.0f;
    lfoB = ZMWaveTableRead(eSineTable, phaseB);
    // Taps 0 and 1 swing in antiphase around centreA and taps 2 and 3 around centreB; the ramps
    // move to these targets over the next control period.
    taps[0].setTarget(centreA + lfoA * amplitudeA);
    taps[1].setTarget(centreA - lfoA * amplitudeA);
    taps[2].setTarget(centreB + lfoB * amplitudeB);
    taps[3].setTarget(centreB - lfoB * amplitudeB);
    for (ZMSampleRamp<float>& t : taps)
        t.clock();
}

float ZMChorusVoices::read(int k, const float* line, int length, int w) const {
    float delay = taps[k].current;
    const float top = static_cast<float>(length - 2);
    // NaN fails the > 0 test and reads as 0; the cap at length - 2 keeps both interpolation points
    // inside the line.
    if (!(delay > 0.0f))
        delay = 0.0f;
    if (delay > top)
        delay = top;
    // Example: w = 3, delay 5.4, length 1000 gives c = 5, p wrapped to 998, p1 = 997 and 0.6
    // line[998] + 0.4 line[997].
    const int c = static_cast<int>(delay);
    const float f = delay - static_cast<float>(c);
    int p = w - c;
    if (p < 0)
        p += length;
    const int p1 = p > 0 ? p - 1 : length - 1;
    return (1.0f - f) * line[p] + f * line[p1];
}

bool ZMChorusLine::fit(const ZMSystemInfo& info) {
    int n = static_cast<int>(info.sampleRateFactor * 1000.0f);
    // At least 4 points; a buffer already large enough is only resized, otherwise a new one is
    // allocated.
    if (n < 4)
        n = 4;
    const unsigned long want = static_cast<unsigned long>(n);
    const bool ok = buffer.capacity() < want ? buffer.alloc(want) : buffer.resize(want);
    // On failure length and index keep their old values and the caller sets playState 1.
    if (!ok)
        return false;
    length = n;
    // The write index must stay inside the new length.
    if (index >= n)
        index = 0;
    return true;
}

void ZMChorusLine::clear() {
    for (float& s : buffer)
        s = 0.0f;
    // The write index stays where it is.
    y = 0.0f;
}

// ---- ZMChorusX ----

ZMChorusX::ZMChorusX(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 3, info, list),
      stereo(&info, 1e-7f),
      mix(&info, 1e-7f),
      voices(info),
      line(info) {
    std::snprintf(effectName, kZMEffectNameSize, "ZMChorusX");
    // The mix starts fully wet until setdrywet changes it.
    mix.setTarget(1.0f);
    // Sets samplesPerMs, which the Depth conversion reads, and sizes the line.
    onSRATEChange();
    const char* const names[3] = {"F", "depth", "ster"};
    const float starts[3] = {1.0f, 1.0f, 1.0f};
    startParameters(names, starts, 3);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMChorusX::~ZMChorusX() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMChorusX::onSRATEChange() {
    samplesPerMs = systemInfo->sampleRate * 0.001f;
    if (!line.fit(*systemInfo))
        playState = 1;
}

void ZMChorusX::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    // setRate and setDepth hold x to 0..1 themselves; the remaining index, "ster", is held here
    // before it becomes the Stereo target.
    if (index == 0)
        voices.setRate(x);
    else if (index == 1)
        voices.setDepth(x, samplesPerMs);
    else
        stereo.setTarget(ZMClampUnit(x));
}

void ZMChorusX::setdrywet(float x) {
    drywet = x;
    mix.setTarget(ZMClampUnit(x));
}

void ZMChorusX::clock() {
    // Each ramp steps its target once per control period and blockprocess advances it per sample.
    stereo.clock();
    mix.clock();
    voices.clock(*systemInfo);
}

void ZMChorusX::blockprocess(float* l, float* r, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    const float* const buffer = line.buffer.data();
    for (int j = 0; j < count; ++j) {
        // Only the left input is read; both outputs are built from it.
        const float dry = l[j];
        const float s = stereo.advance();
        const float m = mix.advance();
        voices.advance();
        const float d = dry * kVoiceGain;
        // Reads use the index just written, so a tap delay of 0 returns the newest sample; step
        // must follow the four reads.
        const int w = line.write(d);
        const float t1 = voices.read(0, buffer, line.length, w);
        const float t2 = voices.read(1, buffer, line.length, w);
        const float t3 = voices.read(2, buffer, line.length, w);
        const float t4 = voices.read(3, buffer, line.length, w);
        line.step();
        // Each side sums one tap of each LFO pair with the unfiltered direct voice.
        const float wetL = t1 + d + t3;
        const float wetR = t2 + d + t4;
        const float stereoL = dry + m * (wetL - dry);
        const float stereoR = dry + m * (wetR - dry);
        // s = 1 keeps stereoL and stereoR, s = 0 sends the mono sum to both. Example: stereoL 1,
        // stereoR 0, s 0.5 give mono 0.707, left 0.854 and right 0.354.
        const float mono = (stereoL + stereoR) * kHalfPower;
        l[j] = mono + s * (stereoL - mono);
        r[j] = mono + s * (stereoR - mono);
    }
    // Only the line and its filter are zeroed; ramps and LFOs keep running.
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(line.y))
        line.clear();
}

void ZMChorusX::getParameterValueString(unsigned, float, char* text) {
    todoText(text);
}

// ---- ZMChorusXStereo ----

ZMChorusXStereo::ZMChorusXStereo(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 2, info, list),
      mix(&info, 1e-7f),
      voices(info),
      leftLine(info),
      rightLine(info) {
    std::snprintf(effectName, kZMEffectNameSize, "ZMChorusXStereo");
    // The mix starts fully wet until setdrywet changes it.
    mix.setTarget(1.0f);
    onSRATEChange();
    const char* const names[2] = {"F", "depth"};
    const float starts[2] = {1.0f, 1.0f};
    startParameters(names, starts, 2);
}

void ZMChorusXStereo::onSRATEChange() {
    samplesPerMs = systemInfo->sampleRate * 0.001f;
    // A failed left line sets playState 1 without fitting the right one.
    if (!leftLine.fit(*systemInfo) || !rightLine.fit(*systemInfo))
        playState = 1;
}

void ZMChorusXStereo::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    if (index == 0)
        voices.setRate(x);
    else
        voices.setDepth(x, samplesPerMs);
}

void ZMChorusXStereo::setdrywet(float x) {
    drywet = x;
    mix.setTarget(ZMClampUnit(x));
}

void ZMChorusXStereo::clock() {
    mix.clock();
    voices.clock(*systemInfo);
}

void ZMChorusXStereo::blockprocess(float* l, float* r, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    const float* const bl = leftLine.buffer.data();
    const float* const br = rightLine.buffer.data();
    for (int j = 0; j < count; ++j) {
        const float dryL = l[j];
        const float dryR = r[j];
        const float m = mix.advance();
        voices.advance();
        // Each channel has its own line and pre-filter.
        const int wl = leftLine.write(dryL * kVoiceGain);
        const int wr = rightLine.write(dryR * kVoiceGain);
        // Taps 0 and 1 (LFO A) read the left line and taps 2 and 3 (LFO B) the right one, so the
        // two sides swing at different rates.
        const float t1 = voices.read(0, bl, leftLine.length, wl);
        const float t2 = voices.read(1, bl, leftLine.length, wl);
        const float t3 = voices.read(2, br, rightLine.length, wr);
        const float t4 = voices.read(3, br, rightLine.length, wr);
        leftLine.step();
        rightLine.step();
        // Each side is its direct voice plus two antiphase taps, crossfaded with its own dry input
        // by m.
        l[j] = (1.0f - m) * dryL + m * (kVoiceGain * dryL + t1 + t2);
        r[j] = (1.0f - m) * dryR + m * (kVoiceGain * dryR + t3 + t4);
    }
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(leftLine.y)
        || !std::isfinite(rightLine.y)) {
        leftLine.clear();
        rightLine.clear();
    }
}

void ZMChorusXStereo::getParameterValueString(unsigned, float, char* text) {
    todoText(text);
}

// ---- ZMChorusYStereo ----

ZMChorusYStereo::ZMChorusYStereo(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 3, info, list),
      stereo(&info, 1e-7f),
      mix(&info, 1e-7f),
      leftVoices(info),
      rightVoices(info),
      leftLine(info),
      rightLine(info) {
    std::snprintf(effectName, kZMEffectNameSize, "Macro");
    mix.setTarget(0.5198f);
    onSRATEChange();
    const char* const names[3] = {"F", "depth", "ster"};
    const float starts[3] = {1.0f, 0.47f, 1.0f};
    startParameters(names, starts, 3);
}

void ZMChorusYStereo::onSRATEChange() {
    samplesPerMs = systemInfo->sampleRate * 0.001f;
    if (!leftLine.fit(*systemInfo) || !rightLine.fit(*systemInfo))
        playState = 1;
}

// Both engines receive the same F and Depth.
void ZMChorusYStereo::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    if (index == 0) {
        leftVoices.setRate(x);
        rightVoices.setRate(x);
    } else if (index == 1) {
        leftVoices.setDepth(x, samplesPerMs);
        rightVoices.setDepth(x, samplesPerMs);
    } else {
        stereo.setTarget(ZMClampUnit(x));
    }
}

void ZMChorusYStereo::setdrywet(float x) {
    drywet = x;
    mix.setTarget(ZMClampUnit(x));
}

void ZMChorusYStereo::clock() {
    stereo.clock();
    mix.clock();
    leftVoices.clock(*systemInfo);
    rightVoices.clock(*systemInfo);
}

void ZMChorusYStereo::blockprocess(float* l, float* r, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    const float* const bl = leftLine.buffer.data();
    const float* const br = rightLine.buffer.data();
    for (int j = 0; j < count; ++j) {
        const float dryL = l[j];
        const float dryR = r[j];
        const float s = stereo.advance();
        const float m = mix.advance();
        // Both engines advance together; each reads only its own side's line.
        leftVoices.advance();
        rightVoices.advance();
        const float dl = dryL * kVoiceGain;
        const float dr = dryR * kVoiceGain;
        const int wl = leftLine.write(dl);
        const int wr = rightLine.write(dr);
        const int nl = leftLine.length;
        const int nr = rightLine.length;
        // h and rr are the left line's two voice sums; p and q below are the right line's.
        const float h = leftVoices.read(0, bl, nl, wl) + dl + leftVoices.read(2, bl, nl, wl);
        const float rr = leftVoices.read(1, bl, nl, wl) + dl + leftVoices.read(3, bl, nl, wl);
        const float p = rightVoices.read(0, br, nr, wr) + dr + rightVoices.read(2, br, nr, wr);
        const float q = rightVoices.read(1, br, nr, wr) + dr + rightVoices.read(3, br, nr, wr);
        leftLine.step();
        rightLine.step();
        // M and S crossfade the right sums with the right dry input by m.
        const float M = dryR + m * (p - dryR);
        const float S = dryR + m * (q - dryR);
        // Trace: s = 0 gives 0.707 (h + rr) on the left and 0.707 (M + S) on the right, while s =
        // 1 gives 0.707 (h + M) and 0.707 (rr + S), so each side takes one sum from each line; the
        // result is then crossfaded with the dry input by m.
        l[j] = dryL + m * (kHalfPower * ((h + rr) + s * (M - rr)) - dryL);
        r[j] = dryR + m * (kHalfPower * ((M + S) + s * (rr - M)) - dryR);
    }
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(leftLine.y)
        || !std::isfinite(rightLine.y)) {
        // Both lines are cleared together, whichever one broke.
        leftLine.clear();
        rightLine.clear();
    }
}

void ZMChorusYStereo::getParameterValueString(unsigned, float x, char* text) {
    ZMPercentText(100.0f * x, text);
}
