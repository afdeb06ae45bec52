#include "Stepcairn/Plugin/Engine/ZMLanePatterns.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "Stepcairn/Plugin/Engine/ZMRandomPatterns.h"

#include <algorithm>

namespace {

using Generator = int (*)(float r);

float draw() {
    return getRandValue();
}
void skip() {
    getRandValue();
}

bool onBeat(int k) {
    return k % 4 == 0;
}

template <std::size_t N>
int pickValue(const float (&table)[N], float r) {
    return static_cast<int>(pickFrom(table, r));
}

int straightSlice(float r) {
    return static_cast<int>(pickSlice(s_StraightSlices, r));
}
int unStraightSlice(float r) {
    return static_cast<int>(pickSlice(s_UnStraightSlices, r));
}
int smartLoop(float r) {
    return pickValue(s_SmartLoops, r);
}
int smartEnvelope(float r) {
    return pickValue(s_SmartEnvs, r);
}
int attackEnvelope(float r) {
    return pickValue(s_AttackEnvs, r);
}
int reverseLoop(float r) {
    return static_cast<int>(r * 4.5f + 16.0f);
}
int talkFilter(float r) {
    return static_cast<int>(r * 9.5f + 11.0f);
}
int lowpassFilter(float r) {
    return static_cast<int>(r * 4.5f + 1.0f);
}
int highpassFilter(float r) {
    return static_cast<int>(r * 4.5f + 6.0f);
}
// Beats take a preset of the first ten, other steps any preset.
int beatOrOffbeat(int k, float r) {
    return onBeat(k) ? rndBeatPreset(r) : rndOffbeatPreset(r);
}

// Every step a value of its own draw.
void fillEach(ZMStepPattern& steps, Generator generate) {
    for (int& step : steps)
        step = generate(draw());
}

// One value on every step.
void selectAll(ZMStepPattern& steps, Generator generate) {
    steps.fill(generate(draw()));
}

// One value, then each step takes it when its own draw is above 0.5.
void selectHalf(ZMStepPattern& steps, Generator generate) {
    const int value = generate(draw());
    for (int& step : steps)
        if (draw() > 0.5f)
            step = value;
}

// Step 0 always holds a value; every later step a new value or a tie. A
// step's draw replaces its value above 0.2 on beats, 0.7 on odd steps and
// 0.5 on steps 2, 6, 10 and 14.
void tiedFill(ZMStepPattern& steps, Generator generate) {
    for (int k = 0; k < kPatternSteps; ++k) {
        int value = k == 0 ? generate(draw()) : kPatternTie;
        const float threshold = onBeat(k) ? 0.2f : (k % 2 == 1 ? 0.7f : 0.5f);
        if (draw() > threshold)
            value = generate(draw());
        steps[k] = value;
    }
}

// After a value on step k, the next count steps (never beyond step 15) are
// ties; answers the step the caller continues after.
int tieRun(ZMStepPattern& steps, int k, int count) {
    const int ties = std::min(count, kPatternSteps - 1 - k);
    for (int i = 1; i <= ties; ++i)
        steps[k + i] = kPatternTie;
    return k + std::max(ties, 0);
}

// A mode outside a lane's list: sparse values 1 to 19.
void otherModes(ZMStepPattern& steps) {
    for (int k = 0; k < kPatternSteps; ++k) {
        const float threshold = onBeat(k) ? 0.7f : 0.5f;
        if (draw() > threshold)
            steps[k] = static_cast<int>(draw() * 18.5f + 1.0f);
    }
}

// Slices recorded on a beat, each placed only on a later step (so already
// recorded in this bar) and possibly followed by the next slice. Steps 14
// and 15 only skip a draw, so slice 13 never comes up and step 15 stays off.
void smartSlices(ZMStepPattern& steps) {
    skip();
    for (int k = 0; k < kPatternSteps; ++k) {
        if (k >= 14) {
            skip();
            continue;
        }
        if (!(draw() > 0.4f))
            continue;
        if (!(draw() > 0.2f))
            continue;
        const int slice = straightSlice(draw());
        if (!(k > slice))
            continue;
        steps[k] = slice;
        if (draw() > 0.5f)
            steps[k + 1] = slice + 1;
    }
}

// Loop presets on every other step, the odd ones or the even ones.
void onOffLoops(ZMStepPattern& steps) {
    const int first = draw() > 0.5f ? 1 : 0;
    for (int j = 0; j < kPatternSteps / 2; ++j)
        steps[2 * j + first] = smartLoop(draw());
}

// A step gets a value when its draw is above the threshold (beats, other
// steps).
void sparseFill(ZMStepPattern& steps, float beatThreshold, float otherThreshold, Generator generate) {
    for (int k = 0; k < kPatternSteps; ++k)
        if (draw() > (onBeat(k) ? beatThreshold : otherThreshold))
            steps[k] = generate(draw());
}

// Vowel presets 11 to 20; one of 15 or more may hold on for up to two tied
// steps.
void talkingFilter(ZMStepPattern& steps) {
    for (int k = 0; k < kPatternSteps; ++k) {
        const int value = talkFilter(draw());
        steps[k] = value;
        if (value < 15)
            continue;
        const float r = draw();
        if (k <= 14)
            k = tieRun(steps, k, static_cast<int>(r * 2.9f));
    }
}

void smartFilter(ZMStepPattern& steps) {
    for (int k = 0; k < kPatternSteps; ++k) {
        if (draw() > 0.4f)
            steps[k] = beatOrOffbeat(k, draw());
        else if (onBeat(k) && draw() > 0.6f)
            steps[k] = rndBeatPreset(draw());
    }
}

// Sparse values, half of them motions held for one to three steps.
void smartFX(ZMStepPattern& steps, Generator motion) {
    for (int k = 0; k < kPatternSteps; ++k) {
        if (!(draw() > (onBeat(k) ? 0.5f : 0.24f)))
            continue;
        const bool isMotion = draw() > 0.5f;
        const float r = draw();
        steps[k] = isMotion ? motion(r) : rndAnyPreset(r);
        if (!isMotion)
            continue;
        const float run = draw();
        if (k <= 14)
            k = tieRun(steps, k, static_cast<int>(run * 2.6f) + 1);
    }
}

}  // namespace

void fillSlicePattern(ZMStepPattern& steps, int mode) {
    switch (mode) {
    case 0:
        selectAll(steps, rndAnySlice);
        break;  // "SELECT100"
    case 1:
        selectHalf(steps, rndAnySlice);
        break;  // "SELECT50"
    case 2:
        smartSlices(steps);
        break;  // "SMART"
    case 3:
        sparseFill(steps, 0.5f, 0.5f, unStraightSlice);
        break;  // "OFFBEAT"
    case 4: {   // "TOOGLE"
        const int onEven = straightSlice(draw());
        const int onOdd = unStraightSlice(draw());
        for (int k = 0; k < kPatternSteps; ++k)
            steps[k] = k % 2 == 0 ? onEven : onOdd;
        break;
    }
    default:
        break;  // outside the list: the row stays empty
    }
}

void fillLoopPattern(ZMStepPattern& steps, int mode) {
    switch (mode) {
    case 0:
        selectAll(steps, rndAnyPreset);
        break;  // "SELECT100"
    case 1:
        selectHalf(steps, rndAnyPreset);
        break;  // "SELECT50"
    case 2:
        fillEach(steps, smartLoop);
        break;  // "STRAIGHT"
    case 3:
        onOffLoops(steps);
        break;  // "ON/OFF"
    case 4:
        fillEach(steps, reverseLoop);
        break;  // "REVERSE"
    case 5:     // "SMART"
        for (int k = 0; k < kPatternSteps; ++k)
            if (draw() > 0.6f)
                steps[k] = beatOrOffbeat(k, draw());
        break;
    case 6:
        tiedFill(steps, rndUserSlot);
        break;  // "TIED USER"
    default:
        otherModes(steps);
        break;
    }
}

void fillEnvelopePattern(ZMStepPattern& steps, int mode) {
    switch (mode) {
    case 0: {  // "SELECT100": never the silent preset 16
        // Ends: the table holds values that give other presets, and every
        // draw moves to the next entry.
        int value = rndAnyPreset(draw());
        while (value == 16)
            value = rndAnyPreset(draw());
        steps.fill(value);
        break;
    }
    case 1:
        selectHalf(steps, rndAnyPreset);
        break;  // "SELECT50"
    case 2:
        fillEach(steps, smartEnvelope);
        break;  // "DECAY"
    case 3:
        fillEach(steps, attackEnvelope);
        break;  // "ATTACK"
    case 4:
        sparseFill(steps, 0.5f, 0.2f, rndAnyIncludingUser);
        break;  // "CHAOS"
    case 5:
        sparseFill(steps, 0.5f, 0.2f, rndUserSlot);
        break;  // "ONLY USER"
    default:
        otherModes(steps);
        break;
    }
}

void fillFilterPattern(ZMStepPattern& steps, int mode) {
    switch (mode) {
    case 0:
        selectAll(steps, rndAnyPreset);
        break;  // "SELECT100"
    case 1:
        selectHalf(steps, rndAnyPreset);
        break;  // "SELECT50"
    case 2:
        talkingFilter(steps);
        break;  // "TALK"
    case 3:
        fillEach(steps, lowpassFilter);
        break;  // "LOWPASS"
    case 4:
        fillEach(steps, highpassFilter);
        break;  // "HIGHPASS"
    case 5:
        tiedFill(steps, rndFilterMotion);
        break;  // "MOTION"
    case 6:
        smartFilter(steps);
        break;  // "SMART"
    case 7:
        fillEach(steps, rndAnyIncludingUser);
        break;  // "CHAOS"
    default:
        otherModes(steps);
        break;
    }
}

void fillFXPattern(ZMStepPattern& steps, int mode, bool fx2) {
    const Generator motion = fx2 ? rndFX2Motion : rndFX1Motion;
    switch (mode) {
    case 0:
        selectAll(steps, rndAnyPreset);
        break;  // "SELECT100"
    case 1:
        selectHalf(steps, rndAnyPreset);
        break;  // "SELECT50"
    case 2:
        tiedFill(steps, motion);
        break;  // "MOTION"
    case 3:
        smartFX(steps, motion);
        break;  // "SMART"
    case 4:
        tiedFill(steps, rndUserSlot);
        break;  // "TIED USER"
    case 5:
        fillEach(steps, rndAnyIncludingUser);
        break;  // "CHAOS"
    default:
        otherModes(steps);
        break;
    }
}
