#pragma once
// White reverb of the effect library ("whiteverb"): a feedback delay network
// of eight lines in two chains of four (ZMFourLaneBank groups), both fed the
// same high-passed, inverted mono sum of the inputs. Every line runs an
// all-pass (0.707107) on a ramped integer length, a low-shelf cut, a main
// delay on a ramped, linearly interpolated length and a one-pole loss
// filter; each chain's four outputs pass a Householder reflection with a
// lane rotation, and a sum-and-difference stage joins the chains, feeds
// them back and gives the two wet outputs. blockprocess crossfades wet and
// dry itself with a sine law (mix target x^2 of setdrywet); nothing in the
// loop lowers high frequencies.
//
// Parameters: 0 "Size" [0.22] (lengths, decay time base, input high-pass),
// 1 "Tail" [1.0] (decay time factor 0.5 .. 2), 2 "hicut" [0.1498] (the low
// shelf inside every line), 3 "locut" [0.0] (low-frequency loss). Values are
// stored as given and used held to 0 .. 1 (NaN as 0). The input high-pass
// at 0 Hz (Size from about 0.613) passes the input sum directly with its
// state at 0, and the loss filters' coefficient stays at most 0.999, so
// that neither the state grows without bound nor a lane rings at half the
// sample rate.
//
// Library conventions (Effects/LibraryConventions.md) 3, 4, 6 and 7;
// onSRATEChange sizes the lines (one second each) and the constants, and
// keeps lengths and coefficients until the parameters are sent again.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Reverbs/ZMFourLaneBank.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

class ZMWhiteVerb : public ZMEffect, public ZMAligned {
public:
    static constexpr int kLanes = 4;
    static constexpr float kMaxLoss = 0.999f;
    enum Group : int { kAllpassA = 0, kDelayA = 1, kAllpassB = 2, kDelayB = 3 };

    // [main]
    ZMWhiteVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* syncList);
    // [main]
    ~ZMWhiteVerb() override;

    // [main, handshake] Constants and line sizes for the rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float value) override;
    // [audio] Nothing.
    void reset() override {}
    // [audio] Aims the length and mix ramps over one control period.
    void clock() override;
    // [any] True.
    bool needsClock() const override { return true; }
    // [audio, main] Mix target x^2 (x held to 0 .. 1, NaN as 0).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] The value as a percentage for every index.
    void getParameterValueString(unsigned index, float value, char* text) override;

    // Per-chain, per-lane values: [0] chain A, [1] chain B.
    float noteOffset[2][kLanes] = {};
    float mainFactor[2][kLanes] = {};
    float sizeTimeScale = 2.994012f, periodScale = 0.002994012f, noteZeroFrequency = 8.1758f;
    float decayScale = 0.0f, ln10 = 2.3025851f, lossScale = 0.57564664f, inputGain = -0.125f;
    float angleScale = 0.0f, allpassFeedback = -0.707107f, mixAngle = 1.5707964f;
    float sizeTime = 0.0f, sizeWeight = 0.0f, tailFactor = 0.0f;
    float hicutFrequency = 0.0f, hicutGain = 0.0f, locutFactor = 0.0f;
    float allpassLength[2][kLanes] = {};
    float mainLength[2][kLanes] = {};
    float decayExponent[2][kLanes] = {};
    float lineScale[2][kLanes] = {};
    float lineGain[2][kLanes] = {};
    float lineGainLog[2][kLanes] = {};
    float lossFeed[2][kLanes] = {};
    float lossPole[2][kLanes] = {};
    float shelfK[2][kLanes] = {};
    float shelfNorm[2][kLanes] = {};
    float shelfKm1[2][kLanes] = {};
    float shelfAmount[2] = {};
    float inputFrequency = 0.0f;  // Hz; 0 passes the input sum directly
    float inputNorm = 0.0f, inputKm1 = 0.0f;
    // Signal state.
    float inputState = 0.0f;
    float lastInput = 0.0f;  // the value the network was fed last
    float allpassOut[2][kLanes] = {};
    float shelfState[2][kLanes] = {};
    float lossOut[2][kLanes] = {};
    float feedback[2][kLanes] = {};
    ZMFourLaneBank groups[4];
    float mixTarget = 0.0f, mixCurrent = 0.0f, mixStep = 0.0f;

private:
    void chainLengths(int chain, float note);
    void chainGains(int chain, float w);
    void chainLoss(int chain);
    void chainShelves(int chain);
    void restartSignal();
};
