/*
 * Runs a step looper that starts from its constructor and is re-triggered by prepare or a Gate
 * change. Each trigger restarts a one-bar capture into bufL/bufR. run writes the capture first,
 * then steps a per-sample note machine of fadingIn, sustaining, fadingOut and waiting, reading the
 * capture with linear interpolation at rate. C counts samples within a step; sustain ends 40
 * samples before E and the step ends at L. stepEnd derives the next L, E and rate from S.Chng,
 * P.Chng and Env.
 */
#include "Shared/ZMLib/TimeEffects/ZMLooperX2.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZMLooperX2::ZMLooperX2(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 5, info, list ? list : getDefaultPowerSyncListOneBeatNoP()),
      bufL(info.memoryManager, true, true),
      bufR(info.memoryManager, true, true) {
    std::strcpy(effectName, "Looper");
    // Allocation precedes reset; internalprepare at the end sets running, so the first note
    // sustains at once with no fade-in.
    onSRATEChange();
    reset();
    static const char* const names[5] = {"Size", "Env", "S.Chng", "P.Chng", "Gate"};
    static const float starts[4] = {0.6f, 1.0f, 0.5f, 0.5f};
    nameParameters(names, 5);
    startParameters(names, starts, 4);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
    internalprepare();
}

ZMLooperX2::~ZMLooperX2() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMLooperX2::onSRATEChange() {
    const int slowest = ZMLoopers::slowestBar(*systemInfo);
    if (slowest > barCapacity) {
        // Each buffer gets the slowest bar, one guard sample and kMargin more, room for the
        // interpolating read past the bar.
        const unsigned long n = static_cast<unsigned long>(slowest) + 1 + kMargin;
        if (!bufL.alloc(n) || !bufR.alloc(n)) {
            playState = 1;
            barCapacity = 0;
            bar = 0;
            return;
        }
        barCapacity = slowest;
    }
    if (playState == 1)
        playState = 0;
    onBPMChange();
    // Cleared after onBPMChange so that the bar + 1 entries cleared match the new bar.
    nullbuffer();
}

void ZMLooperX2::onBPMChange() {
    if (playState == 1)
        return;
    playState = 2;
    const int newBar = std::min(ZMLoopers::barOf(*systemInfo), barCapacity);
    if (newBar == bar) {
        playState = bar == 0 ? 3 : 0;
        return;
    }
    bar = newBar;
    // The step length is clipped to bar - 1 only when the bar leaves room for one.
    if (bar > 1 && L >= static_cast<unsigned>(bar))
        L = static_cast<unsigned>(bar - 1);
    if (readPos >= static_cast<float>(L))
        readPos = 0.0f;
    if (captureIndex > static_cast<unsigned>(bar)) {
        captureIndex = static_cast<unsigned>(bar);
        capturing = 0;
    }
    bufL.resize(static_cast<unsigned long>(bar) + 1);
    bufR.resize(static_cast<unsigned long>(bar) + 1);
    playState = bar == 0 ? 3 : 0;
    setParameter(0, values[0]);
}

void ZMLooperX2::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 0:
        S = static_cast<unsigned>(ZMLoopers::pickSamples(*this, x, true, std::max(bar, 1)));
        break;
    case 1:
        envShare = 0.899999f * ZMClampUnit(x) + 0.1f;
        break;
    case 2:
        // Dead zone: within 0.01 of 0.5 the factor is exactly 1, so x = 0.505 keeps the step while
        // x = 0.52 gives 1.02. The ends give 0.5 and 1.5.
        stepFactor = std::fabs(x - 0.5f) < 0.01f ? 1.0f : ZMClampUnit(x) + 0.5f;
        break;
    case 3:
        // Same dead zone; 0..1 maps to a per-step rate factor of 0.85..1.15.
        pitchFactor = std::fabs(x - 0.5f) < 0.01f ? 1.0f : (ZMClampUnit(x) - 0.5f) * 0.3f + 1.0f;
        break;
    default:
        if (x == lastGate)
            break;
        if (x != 0.0f)
            internalprepare();
        else
            unprepare();
        lastGate = x;
        break;
    }
}

void ZMLooperX2::setAttribute(int, int) {}

void ZMLooperX2::nullbuffer() {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bar) + 1, bufL.capacity());
    if (n > 0 && bufL.capacity() > 0) {
        std::memset(bufL.data(), 0, sizeof(float) * n);
        std::memset(bufR.data(), 0, sizeof(float) * n);
    }
}

void ZMLooperX2::reset() {
    nullbuffer();
    readPos = 0.0f;
    mix.m = 0.0f;
    mix.mStep = 0.0f;
    mix.periodLeft = 0;
}

void ZMLooperX2::clock() {
    mix.clock(wetGain, systemInfo->cRateInv, -1e-7f, 1e-8f);
}

bool ZMLooperX2::prepare() {
    internalprepare();
    return true;
}

void ZMLooperX2::unprepare() {
    running = false;
}

void ZMLooperX2::setdrywet(float x) {
    wetGain = x;
}

bool ZMLooperX2::internalprepare() {
    // A trigger during a note fades it out from 0.999, or lets a running fade go on, stores C in
    // saved, and leaves the rest to restart. While the step waits, the new note instead fades in
    // at once from the start of the new capture.
    if (running) {
        capturing = 1;
        captureIndex = 0;
        if (waiting) {
            fadingOut = false;
            sustaining = false;
            waiting = false;
            fadingIn = true;
            fadeInGain = 0.0f;
            readPos = 0.0f;
            rate = 1.0f;
        } else {
            fadingIn = false;
            sustaining = false;
            waiting = false;
            if (!fadingOut)
                fadeOutGain = 0.999f;
            fadingOut = true;
            saved = C;
            retriggerPending = true;
            return true;
        }
    } else {
        readPos = 0.0f;
        rate = 1.0f;
        fadingIn = false;
        fadingOut = false;
        sustaining = true;
        waiting = false;
        running = true;
        retriggerPending = false;
        capturing = 1;
        captureIndex = 0;
    }
    C = 0;
    const unsigned b = static_cast<unsigned>(std::max(bar, 1));
    // S is held to the bar and raised to 322 when 321 or less. E = trunc((L - 40) x envShare) +
    // 40: L 1000 with envShare 0.55 gives 568, so sustain ends at C = 528.
    L = S > b ? b : (S <= 321 ? 322 : S);
    E = static_cast<unsigned>(std::trunc(static_cast<float>(static_cast<int>(L) - 40) * envShare)) + 40;
    return true;
}

void ZMLooperX2::restart() {
    retriggerPending = false;
    rate = 1.0f;
    // C counted the fade-out since saved, and the new capture has run just as long. A full fade
    // from 0.999 in steps of 0.025 takes 40 samples, so readPos becomes 40.
    C = C - saved;
    readPos = static_cast<float>(C);
    L = S <= 321 ? 322 : S;
    const float e = std::trunc(static_cast<float>(static_cast<int>(S) - 40) * envShare) + 40.0f;
    // A Size under 40 samples would push e below 40, so E is held to at least 40.
    E = e > 40.0f ? static_cast<unsigned>(e) : 40;
    fadingIn = true;
    fadeInGain = 0.0f;
}

void ZMLooperX2::stepEnd() {
    C = 0;
    readPos = 0.0f;
    fadingIn = true;
    fadeInGain = 0.0f;
    waiting = false;
    // Each step restarts at the capture start, with the rate scaled by P.Chng and held to 0.1..4.
    rate = std::clamp(rate * pitchFactor, 0.1f, 4.0f);
    unsigned next;
    // Factor 1 returns to the Size pick. Below 1, steps of at most 1931 samples shrink gently: L
    // 1000 at factor 0.7 gives 1000 x (1 - 0.09) = 910, while L 2000 at 0.7 gives 1400 and factor
    // 1.2 on L 1000 gives 1200.
    if (stepFactor == 1.0f)
        next = S;
    else if (L <= 1931 && stepFactor < 1.0f)
        next = static_cast<unsigned>(static_cast<float>(L) * (1.0f - (1.0f - stepFactor) * (1.0f - stepFactor)));
    else
        next = static_cast<unsigned>(stepFactor * static_cast<float>(L));
    // Limited to the bar, then raised to 322, so 322 wins when the bar is shorter.
    L = std::max(std::min(next, static_cast<unsigned>(bar)), 322u);
    // E follows the played length L / rate: L 1000 at rate 1 with envShare 0.55 gives n = 999 and
    // E = 527 + 80 = 607. With L at least 322 and rate at most 4, n is at least 79, so n - 40
    // stays positive.
    const int n = static_cast<int>(static_cast<float>(L) / rate) - 1;
    E = static_cast<unsigned>(std::trunc(static_cast<float>(n - 40) * envShare)) + 80;
}

void ZMLooperX2::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState == 1 || bar < 2)
        return;
    ZMDenormalGuard guard;
    float* const l0 = left;
    float* const r0 = right;
    const int total = count;
    const int period = systemInfo->cRateInt;
    while (count > 0) {
        const int n = std::min(count, mix.piece(period));
        // run, and with it capture and step counting, is skipped while mix is not ready and mix.m
        // and mix.mStep are both 0; the audio then passes unchanged.
        if (!mix.ready)
            readThisBlock = false;
        if (mix.ready || mix.m != 0.0f || mix.mStep != 0.0f)
            run(left, right, n);
        mix.periodLeft -= n;
        left += n;
        right += n;
        count -= n;
    }
    // A non-finite or oversized output clears the buffers and the last read values.
    if (anyNonFiniteOrAbove(l0, r0, static_cast<unsigned long>(total), 1e30f)) {
        nullbuffer();
        lastL = 0.0f;
        lastR = 0.0f;
    }
}

void ZMLooperX2::run(float* left, float* right, int n) {
    float* const bl = bufL.data();
    float* const br = bufR.data();
    if (capturing) {
        const unsigned b = static_cast<unsigned>(bar);
        unsigned end = captureIndex + static_cast<unsigned>(n);
        if (end >= b) {
            capturing = 0;
            end = b;
        }
        if (end > captureIndex) {
            std::memcpy(bl + captureIndex, left, sizeof(float) * (end - captureIndex));
            std::memcpy(br + captureIndex, right, sizeof(float) * (end - captureIndex));
            captureIndex = end;
        }
    }
    mix.prepareGains();
    const float barF = static_cast<float>(bar);
    // After the resize to bar + 1, last is bar + kMargin - 1, so bl[i + 1] stays inside the
    // allocation; positions past last read the sample at last.
    const unsigned last = static_cast<unsigned>(bufL.size() + kMargin - 2);
    auto read = [&](float p) {
        unsigned i = static_cast<unsigned>(p);
        float f = p - static_cast<float>(i);
        if (i > last) {
            i = last;
            f = 0.0f;
        }
        lastL = bl[i] + f * (bl[i + 1] - bl[i]);
        lastR = br[i] + f * (br[i + 1] - br[i]);
        readThisBlock = true;
    };
    for (int a = 0; a < n; ++a) {
        mix.dry += mix.dryInc;
        left[a] *= mix.dry;
        right[a] *= mix.dry;
        // With no note phase the step waits: C counts until C + 1 reaches L, and stepEnd then
        // starts the next fade-in on this same sample.
        if (!fadingIn && !sustaining && !fadingOut) {
            if (!waiting)
                continue;
            if (C + 1 >= L) {
                stepEnd();
            } else {
                ++C;
                continue;
            }
        }
        float gain;
        if (fadingIn) {
            read(readPos);
            gain = fadeInGain;
            fadeInGain += 0.025f;
            readPos += rate;
            if (fadeInGain >= 1.0f) {
                fadingIn = false;
                sustaining = true;
                // C stands still during the fade-in; adding 40 at its end counts its roughly 40
                // samples at once.
                C += 40;
            }
        } else if (sustaining) {
            // Past the bar, sustain repeats the last value read in this block, or gives 0 if none
            // was read.
            if (readPos < barF)
                read(readPos);
            else if (!readThisBlock)
                lastL = lastR = 0.0f;
            gain = 1.0f;
            readPos += rate;
            ++C;
            if (C >= E - 40) {
                sustaining = false;
                fadingOut = true;
                fadeOutGain = 0.999f;
            }
        } else {
            read(readPos);
            gain = fadeOutGain;
            fadeOutGain -= 0.025f;
            readPos += rate;
            ++C;
            // After 40 steps of 0.025 the fade ends; a pending re-trigger restarts at once,
            // otherwise the step waits out L.
            if (fadeOutGain <= 0.0001f) {
                fadingOut = false;
                waiting = true;
                if (retriggerPending)
                    restart();
            }
        }
        // The wet ramp advances only here, so samples skipped while waiting leave it in place.
        mix.wet += mix.wetInc;
        left[a] += gain * mix.wet * lastL;
        right[a] += gain * mix.wet * lastR;
    }
}

// Gate writes no text.
void ZMLooperX2::getParameterValueString(unsigned index, float x, char* text) {
    switch (index) {
    case 0:
        ZMLoopers::entryText(*this, x, true, text);
        break;
    case 1:
        ZMPercentText(x * 100.0f, text);
        break;
    case 2:
    case 3:
        ZMLoopers::bipolarText(x, text);
        break;
    default:
        break;
    }
}

void ZMLooperX2::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    if (index == 0)
        ZMLoopers::fillEntries(*this, out);
}

float ZMLooperX2::getNumSteps(unsigned index) const {
    return index == 0 ? ZMLoopers::entryCount(*this) : 0.0f;
}
