// The lane randomisers and the main randomiser: they throw away the current
// rows of the step lists and write new patterns, by the lanes' track-random
// modes and by the main random mode in its polyphonic or monophonic variant.
//
// Patterns are built in full on the stack and only then stored, one whole
// cell at a time through the list's atomic cell access: the audio thread,
// which reads the rows at its step starts, sees each cell old or new and
// never a row cleared half-way.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "Stepcairn/Plugin/Engine/ZMLanePatterns.h"
#include "Stepcairn/Plugin/Engine/ZMRandomModes.h"
#include "Stepcairn/Plugin/Engine/ZMRandomPatterns.h"

#include <algorithm>

namespace {

using Engine = ZMGridwarpEngine;
using Generator = int (*)(float r);
using LanePatterns = std::array<ZMStepPattern, Engine::kNumLanes>;

// The order in which the rows are cleared and stored.
constexpr int kStoreOrder[Engine::kNumLanes] = {Engine::kSlice,    Engine::kLoop,   Engine::kFX2,
                                                Engine::kEnvelope, Engine::kFilter, Engine::kFX1};

float draw() {
    return getRandValue();
}

bool onBeat(int k) {
    return k % 4 == 0;
}

int spacePreset(float r) {
    return static_cast<int>(r * 4.9f + 1.0f);
}
int smartLoop(float r) {
    return static_cast<int>(pickFrom(s_SmartLoops, r));
}
int smartEnvelope(float r) {
    return static_cast<int>(pickFrom(s_SmartEnvs, r));
}
int smartFilterPreset(float r) {
    return static_cast<int>(pickFrom(s_SmartFilter, r));
}

void storeRow(ZMListLine& list, const ZMStepPattern& steps) {
    for (int k = 0; k < kPatternSteps; ++k)
        list.setValue(list.editRow, static_cast<unsigned long>(k), static_cast<float>(steps[k]));
}

// One lane's share of a per-step pass of the main randomiser: its draw hits
// below threshold, and a hit takes the value from its own draw.
struct LaneChance {
    int lane;
    float threshold;
    Generator value;
};

// "TIELAND"'s ties after step k of one lane: with n = int(r x 3.5), the
// next min(n + 1, 14 - k) steps; none after step 14 or 15. Answers the
// number of ties.
int tieLandRun(ZMStepPattern& steps, int k, float r) {
    if (k > 13)
        return 0;
    const int ties = std::min(static_cast<int>(r * 3.5f) + 1, 14 - k);
    for (int i = 1; i <= ties; ++i)
        steps[k + i] = kPatternTie;
    return ties;
}

// A lane's track-random mode; not finite: the lane's default (Loop "ON/OFF",
// the others their first mode).
int trackRandomMode(const Engine& engine, int lane) {
    return randomModeOf(engine.randomSettings[Engine::kFirstTrackRandomSetting + lane].load(std::memory_order_relaxed),
                        lane == Engine::kLoop ? 3 : 0);
}

void fillTrackPattern(const Engine& engine, int lane, ZMStepPattern& steps) {
    const int mode = trackRandomMode(engine, lane);
    switch (lane) {
    case Engine::kSlice:
        fillSlicePattern(steps, mode);
        break;
    case Engine::kLoop:
        fillLoopPattern(steps, mode);
        break;
    case Engine::kEnvelope:
        fillEnvelopePattern(steps, mode);
        break;
    case Engine::kFilter:
        fillFilterPattern(steps, mode);
        break;
    case Engine::kFX1:
        fillFXPattern(steps, mode, false);
        break;
    default:
        fillFXPattern(steps, mode, true);
        break;
    }
}

void randomizeLane(Engine& engine, int lane) {
    ZMStepPattern steps{};
    fillTrackPattern(engine, lane, steps);
    storeRow(engine.stepLists[lane], steps);
}

// The five values every main random pass draws first, whatever its mode.
struct KeptValues {
    int loop;      // pick from s_SmartLoops
    int fx2;       // any preset
    int envelope;  // pick from s_SmartEnvs
    int filter;    // offbeat preset
    int fx1;       // any preset
};

// The polyphonic variant of the main modes 0 to 4: each lane decides on its
// own on every step. Another mode leaves every lane off.
void polyphonicFill(LanePatterns& rows, int mode, const KeptValues& kept) {
    switch (mode) {
    case 0: {  // "SMART"
        const LaneChance chances[] = {{Engine::kLoop, 0.35f, smartLoop},
                                      {Engine::kFX2, 0.4f, rndBeatPreset},
                                      {Engine::kEnvelope, 0.3f, smartEnvelope},
                                      {Engine::kFilter, 0.4f, smartFilterPreset},
                                      {Engine::kFX1, 0.35f, rndBeatPreset}};
        for (int k = 0; k < kPatternSteps; ++k)
            for (const LaneChance& c : chances)
                if (draw() < c.threshold)
                    rows[c.lane][k] = c.value(draw());
        break;
    }
    case 1:  // "SPACE": presets 1 to 5 on the FX lanes only
        for (int k = 0; k < kPatternSteps; ++k)
            for (int lane : {Engine::kFX2, Engine::kFX1})
                if (draw() < 0.6f)
                    rows[lane][k] = spacePreset(draw());
        break;
    case 2: {  // "SINGLE": each lane repeats its kept value
        struct Chance {
            int lane;
            float threshold;
            int value;
        };
        const Chance chances[] = {{Engine::kLoop, 0.3f, kept.loop},
                                  {Engine::kFX2, 0.3f, kept.fx2},
                                  {Engine::kEnvelope, 0.2f, kept.envelope},
                                  {Engine::kFilter, 0.3f, kept.filter},
                                  {Engine::kFX1, 0.3f, kept.fx1}};
        for (int k = 0; k < kPatternSteps; ++k)
            for (const Chance& c : chances)
                if (draw() < c.threshold)
                    rows[c.lane][k] = c.value;
        break;
    }
    case 3: {  // "RANDOLF": random steps only
        struct Chance {
            int lane;
            float threshold;
        };
        const Chance chances[] = {{Engine::kLoop, 0.4f},    {Engine::kFX2, 0.3f}, {Engine::kEnvelope, 0.2f},
                                  {Engine::kFilter, 0.35f}, {Engine::kFX1, 0.3f}, {Engine::kSlice, 0.1f}};
        for (int k = 0; k < kPatternSteps; ++k)
            for (const Chance& c : chances)
                if (draw() < c.threshold)
                    rows[c.lane][k] = c.lane == Engine::kSlice ? Engine::kSliceRandom : Engine::kStepRandom;
        break;
    }
    case 4: {  // "TIELAND"
        const LaneChance chances[] = {{Engine::kLoop, 0.15f, rndAnyPreset},
                                      {Engine::kEnvelope, 0.1f, rndEnvelopeMotion},
                                      {Engine::kFilter, 0.2f, rndFilterMotion},
                                      {Engine::kFX1, 0.17f, rndFX1Motion},
                                      {Engine::kFX2, 0.17f, rndFX2Motion}};
        for (int k = 0; k < kPatternSteps; ++k) {
            for (const LaneChance& c : chances) {
                if (!(draw() < c.threshold))
                    continue;
                rows[c.lane][k] = c.value(draw());
                // The value's tie run; later steps may overwrite it.
                tieLandRun(rows[c.lane], k, draw());
            }
        }
        break;
    }
    default:
        break;
    }
}

// The monophonic variant of the main modes 0 to 4: at most one lane gets a
// value on each step. Another mode leaves every lane off.
void monophonicFill(LanePatterns& rows, int mode, const KeptValues& kept) {
    switch (mode) {
    case 0:    // "SMART"
    case 1:    // "SPACE"
    case 2: {  // "SINGLE"
        // A lane draw, and on beats a chance to leave the step empty.
        const float emptyBelow = mode == 2 ? 0.4f : 0.5f;
        for (int k = 0; k < kPatternSteps; ++k) {
            const float a = draw();
            if (onBeat(k) && draw() < emptyBelow)
                continue;
            if (mode == 1) {
                rows[static_cast<int>(a * 1.9f) == 0 ? Engine::kFX2 : Engine::kFX1][k] = spacePreset(draw());
                continue;
            }
            const bool smart = mode == 0;
            switch (static_cast<int>(a * 4.9f)) {
            case 0:
                rows[Engine::kLoop][k] = smart ? smartLoop(draw()) : kept.loop;
                break;
            case 1:
                rows[Engine::kFX2][k] = smart ? rndBeatPreset(draw()) : kept.fx2;
                break;
            case 2:
                rows[Engine::kEnvelope][k] = smart ? smartEnvelope(draw()) : kept.envelope;
                break;
            case 3:
                rows[Engine::kFilter][k] = smart ? smartFilterPreset(draw()) : kept.filter;
                break;
            default:
                rows[Engine::kFX1][k] = smart ? rndBeatPreset(draw()) : kept.fx1;
                break;
            }
        }
        break;
    }
    case 3:  // "RANDOLF"
        for (int k = 0; k < kPatternSteps; ++k) {
            if (!(draw() > 0.2f))
                continue;
            constexpr int kLanes[] = {Engine::kLoop,   Engine::kFX2, Engine::kEnvelope,
                                      Engine::kFilter, Engine::kFX1, Engine::kSlice};
            const int lane = kLanes[std::min(static_cast<int>(draw() * 5.5f), 5)];
            rows[lane][k] = lane == Engine::kSlice ? Engine::kSliceRandom : Engine::kStepRandom;
        }
        break;
    case 4:  // "TIELAND": every step a value or a tie of exactly one lane
        for (int k = 0; k < kPatternSteps; ++k) {
            int lane = Engine::kFilter;  // choices 0, 4, 6 and 7
            Generator value = rndFilterMotion;
            switch (static_cast<int>(draw() * 7.95f)) {
            case 1:
                lane = Engine::kLoop, value = rndAnyPreset;
                break;
            case 2:
                lane = Engine::kFX2, value = rndFX2Motion;
                break;
            case 3:
                lane = Engine::kEnvelope, value = rndEnvelopeMotion;
                break;
            case 5:
                lane = Engine::kFX1, value = rndFX1Motion;
                break;
            default:
                break;
            }
            rows[lane][k] = value(draw());
            k += tieLandRun(rows[lane], k, draw());  // the loop skips the ties
        }
        break;
    default:
        break;
    }
}

// After the monophonic "TRACK RANDOM": on each step the first lane, from a
// randomly drawn one on (lanes numbered 0 Slice to 5 FX2), whose step is
// neither off nor a tie keeps it; every other lane's step turns off. A step
// where no lane has such a value stays as it is.
void keepOneLanePerStep(LanePatterns& rows) {
    for (int k = 0; k < kPatternSteps; ++k) {
        const int first = static_cast<int>(draw() * 5.9f);
        for (int j = 0; j < Engine::kNumLanes; ++j) {
            const int keeper = (first + j) % Engine::kNumLanes;
            const int value = rows[keeper][k];
            if (value == Engine::kStepOff || value == kPatternTie)
                continue;
            for (int lane = 0; lane < Engine::kNumLanes; ++lane)
                if (lane != keeper)
                    rows[lane][k] = Engine::kStepOff;
            break;
        }
    }
}

}  // namespace

void ZMGridwarpEngine::randomizeSlice() {
    randomizeLane(*this, kSlice);
}
void ZMGridwarpEngine::randomizeLoop() {
    randomizeLane(*this, kLoop);
}
void ZMGridwarpEngine::randomizeEnvelope() {
    randomizeLane(*this, kEnvelope);
}
void ZMGridwarpEngine::randomizeFilter() {
    randomizeLane(*this, kFilter);
}
void ZMGridwarpEngine::randomizeCustom1() {
    randomizeLane(*this, kFX1);
}
void ZMGridwarpEngine::randomizeCustom2() {
    randomizeLane(*this, kFX2);
}

void ZMGridwarpEngine::allInit() {
    for (int lane : kStoreOrder)
        stepLists[lane].defaultize();
}

void ZMGridwarpEngine::allRand() {
    LanePatterns rows{};
    KeptValues kept{};
    kept.loop = smartLoop(draw());
    kept.fx2 = rndAnyPreset(draw());
    kept.envelope = smartEnvelope(draw());
    kept.filter = rndOffbeatPreset(draw());
    kept.fx1 = rndAnyPreset(draw());

    // Not finite: "SMART"; beyond the list: every lane stays off.
    const int mode = randomModeOf(randomSettings[kMainRandomSetting].load(std::memory_order_relaxed), 0);
    const bool polyphonic = monophonicMode.load(std::memory_order_relaxed) == 0.0f;
    if (mode == 5) {  // "TRACK RANDOM": the lane randomisers in this order
        for (int lane : {kSlice, kLoop, kFilter, kEnvelope, kFX1, kFX2})
            fillTrackPattern(*this, lane, rows[lane]);
        if (!polyphonic)
            keepOneLanePerStep(rows);
    } else if (polyphonic) {
        polyphonicFill(rows, mode, kept);
    } else {
        monophonicFill(rows, mode, kept);
    }

    for (int lane : kStoreOrder)
        storeRow(stepLists[lane], rows[lane]);
}
