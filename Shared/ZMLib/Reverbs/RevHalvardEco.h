#pragma once
// Prime-length feedback-delay reverbs of the effect library ("Reverb HQ").
//
// RevHalvardEco: the sixteen-line network of ZMFourLaneTank, every line a
// prime number of samples long. "Room Size" sets one room time from which
// the lengths spread geometrically (rounded down to primes; the change
// glides over 35 ms of control ticks, the read distances follow along
// per-sample ramps); "Reverb Time" scales the reverberation time from which
// each line's gain follows (60 dB over T seconds of circulation);
// "Reflectivity" sets how much faster the lows decay than the highs. The
// dry/wet mix is a linear crossfade whose amount follows a per-sample ramp
// (double precision, aimed by clock; the input passes unchanged until
// setdrywet).
//
// RevHalvardEcoShot: the same network and control work with a fourth
// parameter, "Input" (the input open above 0.5, taken once per control
// period), "Reflectivity" in steps of 1/1000, and an unramped crossfade
// between two selected signal pairs: silent until setdrywet, whose value is
// held to 0 .. 1 (NaN as 0). A rate change clears its lines and sends its
// parameters again.
//
// Library conventions (Effects/LibraryConventions.md) 1, 3, 4, 6 and 7:
// parameter values are stored as given and used held to 0 .. 1 (NaN as 0);
// onSRATEChange sizes the lines (a short one is allocated anew) and
// recomputes lengths, gains and damping from the current glide value, the
// read distances jumping to their targets, so that no read leaves a line.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Reverbs/ZMFourLaneBank.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

class RevHalvardEco : public ZMEffect, public ZMAligned {
public:
    static constexpr int kLanes = 4;
    static constexpr float kAllpassSamples = 3500.0f;  // line capacities at 44.1 kHz
    static constexpr float kDelaySamples = 8900.0f;
    // All-pass factors by period index 0 to 7.
    static constexpr float kAllpassFactors[8] = {0.2178247720f, 0.2360220701f, 0.2557395995f, 0.2771043479f,
                                                 0.3002539277f, 0.3253374398f, 0.3525164127f, 0.3819659948f};
    // Period index of each lane, left and right.
    static constexpr int kLanePeriods[2][kLanes] = {{4, 6, 0, 2}, {5, 7, 1, 3}};

    // [main]
    RevHalvardEco(long id, ZMSystemInfo& info, ZMPowerSyncList* syncList);
    // [main]
    ~RevHalvardEco() override;

    // [main, handshake] Constants, line sizes, lengths and gains for the rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float value) override;
    // [audio] Mix ramp, size glide (lengths and gains while it runs), the
    // read-distance ramps.
    void clock() override;
    // [audio] Zeroes the lines and the newer all-pass registers.
    void unprepare() override;
    // [any] True.
    bool needsClock() const override { return true; }
    // [audio, main] The mix target (held to 0 .. 1, NaN as 0).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "%8.2f" of 100 x value for 0 to 2; nothing otherwise.
    void getParameterValueString(unsigned index, float value, char* text) override;

    // [any] A raw length rounded down to a prime (unrounded past the table).
    float primeLength(float w) const;

    float roomSize = 0.61f, reverbTime = 0.5f, reflectivity = 0.5489f;
    float sizeCurrent = 0.0f, sizeStep = 0.0f, sizeTarget = 0.0f, sizeTicksLeft = 0.0f;
    float sizeScale = 0.002994012f;
    float roomTime = 0.0f;
    float timeRatio = 0.0f;
    float noteZeroFrequency = 8.1758f;
    float decayTime = 0.0f;
    float dampRatio = 0.0f, dampFactor = 0.0f;
    float baseNote = 0.0f, noteStep = 0.0f;
    float invSampleRate = 0.0f;
    float delayLength[2][kLanes] = {};
    float allpassLength[2][kLanes] = {};
    float delaySeconds[2][kLanes] = {};
    float logGain[2][kLanes] = {};
    float lineGain[2][kLanes] = {};
    ZMFourLaneTank tank;
    double mixTarget = 0.0, mixCurrent = 0.0, mixStep = 0.0;

protected:
    RevHalvardEco(long id, ZMSystemInfo& info, ZMPowerSyncList* syncList, int numParams);
    // Builds the lines and sends the defaults (the constructors' shared end).
    void finishConstruction(const char* const* names, const float* starts, unsigned count);
    // Steps 3 and 4 of the control work: room time, lengths, targets, then
    // decay time, gains and damping.
    void computeLengths();
    void computeGains();
    void computeDamping();
    void glideTick();
    void setReverbTime(float x);
    // The lines' sizes for the rate; false when one could not be had.
    bool sizeLines();
    void restartSignal();
};

class RevHalvardEcoShot : public RevHalvardEco {
public:
    // [main]
    RevHalvardEcoShot(long id, ZMSystemInfo& info, ZMPowerSyncList* syncList);

    // [main, handshake] As RevHalvardEco, then the parameters again and
    // unprepare.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float value) override;
    // [audio] The size glide and the read-distance ramps; restarts the
    // control grid.
    void clock() override;
    // [audio, main] Selects two rows of mixRows and the fraction between them.
    void setdrywet(float x) override;

    float dryL = 0.0f, dryR = 0.0f, wetL = 0.0f, wetR = 0.0f;
    const float* mixRows[3][2] = {{&dryL, &dryR}, {&wetL, &wetR}, {&wetL, &wetR}};
    const float* mixFrom[2];
    const float* mixTo[2];
    float mixFraction[2] = {0.0f, 0.0f};
    float periodInputGain = 0.0f;
    int periodPosition = 0;
};
