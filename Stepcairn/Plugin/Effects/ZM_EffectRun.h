#pragma once
// Plays one effect module for one run (a step of the sequencer, or several
// tied steps): at the start of the run it applies a user slot or preset to
// the module; during the run it moves up to five parameters along their
// motions every 32 samples (the 20 motion curves, an envelope follower,
// stepped random values), clocks the module, and blends the module's output
// into the lane's signal through its own dry/wet mixer, with 32-sample fades
// in and out. The run of an FX bank also keeps the bank's tail modules
// (DELAY, REVERB, REVERB 2) sounding after their own runs have ended.
//
// Calling pattern seen by the module: prepareWithTotalRunTime at the start
// (not for a tail module, whose tail carries over); blockprocessWet on
// blocks of at most 32 samples aligned to the run's 32-sample control grid;
// after every 32 samples setParameter for each moving parameter (clamped to
// 0 to 1) and clock().
//
// The run owns nothing on the heap and allocates nothing; the modules, the
// slot and the system information are borrowed. Position within the run:
// after control tick k, position = k x 32 / run length, limited to 1; once
// the tick would pass 1 no parameter is sent any more, and the module keeps
// playing with its last values until the next prepare.
//
// Threads: audio thread only. The caller sets fadeIn, fadeOut and
// continuesPrevious before prepare on the audio thread.
#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

class QXSystemInfo;
class ZMEffect;
class ZMTailEffect;

// Envelope follower of one parameter in mode 21. The level carries over
// from run to run.
struct ZMEnvelopeFollower {
    double level = 0.0;
    double attackCoef = 0.0;
    double releaseCoef = 0.0;
};

class ZM_EffectRun {
public:
    static constexpr int kNumMotions = ZM_SLM_SPECIAL::kNumMotions;
    static constexpr int kControlPeriod = 32;  // samples per control tick and per fade

    // [main] An idle run: no module (process then only sounds the tail
    // modules), mixer in mode 0 at mix 1 with no ramp, fadeIn and fadeOut set.
    explicit ZM_EffectRun(QXSystemInfo& info);
    ZM_EffectRun(const ZM_EffectRun&) = delete;
    ZM_EffectRun& operator=(const ZM_EffectRun&) = delete;

    // [main] Before the first run. The FX bank's three tail modules (null:
    // none).
    void setTailEffects(ZMTailEffect* delay, ZMTailEffect* reverb, ZMTailEffect* reverb2);

    // [audio] Starts a run of runSamples samples (brought into 1 to the largest
    // int; not a number gives 1) of the module with the slot's motions and
    // attribute choices (a null slot plays a default record): sends each
    // parameter's start value (clamped to 0 to 1), applies the choices in key
    // order, sets the mixer's mode and mix and fades in when fadeIn is set. A
    // tail module is fed again instead of prepared, with fadeOut cleared; every
    // other module gets prepareWithTotalRunTime(runSamples, continuesPrevious).
    // A null module makes the run idle. noMixer set plays the module at mix 1
    // in mode 0 (the product always passes false).
    void prepare(double runSamples, ZMEffect* module, ZM_SLM_SPECIAL* slot, bool noMixer);

    // [audio] Processes count samples of the lane's stereo signal in place:
    // first the tail modules that are not the run's module and are still
    // ringing (DELAY, REVERB, REVERB 2 in that order), then the module in
    // blocks of at most 32 samples on the control grid, mixed by the run's
    // mixer. Any count; 0 or less does nothing for the module.
    void process(float* left, float* right, int count);

    // [audio] Ends the run early: the tails stop being fed; any other module
    // crossfades to dry 33 samples from now (one more sample as before, then
    // the 32-sample fade). A tail module is left to decay.
    void forceStop();

    // [audio] True when the module is one of the run's tail modules.
    bool isTailModule(const ZMEffect* module) const;

    // ---- State, in the order the run keeps it. The engine reads and writes
    // the flags, elapsed and runLength on the audio thread.
    QXSystemInfo* systemInfo;            // sample rate, step length (borrowed)
    ZMEffect* effect;                    // module of the current run (borrowed); null when idle
    ZMTailEffect* tailDelay;             // FX bank's DELAY (FX 3); null in the engine's own runs
    ZMTailEffect* tailReverb;            // FX bank's REVERB (FX 6)
    ZMTailEffect* tailReverb2;           // FX bank's REVERB 2 (FX 15)
    ZMDryWetMixer mixer;                 // blends the module's output into the lane signal
    ZMParamMotion motions[kNumMotions];  // the slot's motions for this run
    ZMEnvelopeFollower followers[kNumMotions];
    int controlCountdown;                     // samples until the next control tick
    int elapsed;                              // samples processed since the run started (stops at the largest int)
    int runLength;                            // samples of the run
    double position;                          // 0 to 1
    double positionStep;                      // 32 / run length
    alignas(16) float workL[kControlPeriod];  // the module's copy of the signal
    alignas(16) float workR[kControlPeriod];
    float randomGlide[kNumMotions];     // stepped random: change per tick while gliding
    float randomValue[kNumMotions];     // stepped random: current value
    int randomCountdown[kNumMotions];   // stepped random: samples left in the current step
    int randomStepLength[kNumMotions];  // stepped random: samples per step (at least 1)
    bool fadeIn;                        // start from dry and fade in over 32 samples
    bool fadeOut;                       // crossfade to dry over the last 32 samples
    bool useMixer;                      // parameter 4 is the mix and attribute 4 the mix mode
    bool continuesPrevious;             // the run continues the lane's previous setting

private:
    float startValue(int index, double runSamples);
    float tickValue(int index);
    void updateFollowers(const float* left, int count);
    void renderChunk(float* left, float* right, int count);
    void controlTick(bool& pastEnd);

    int activeParams;       // parameters the motions move: min(module's count, 5)
    double runSamplesUsed;  // run length as given (bounded)
    long long ticks;        // control ticks since prepare
};
