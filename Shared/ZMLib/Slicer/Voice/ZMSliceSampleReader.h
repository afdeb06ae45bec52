#pragma once
// One voice of the slice sampler: plays a stretch of a sample's two channel
// buffers with a pitch, an attack-hold-release envelope and optional
// reverse, adding into the caller's block.
//
// The envelope rises linearly over the attack, holds at 1 and falls
// linearly over the release, all measured in output samples (remaining).
// The last 40 frames of the stretch and the last 40 output samples fade to
// silence, so a stretch never ends on a click. Reads stay inside the
// stretch: the index is limited to frames - 1 and the interpolation partner
// of the last frame is the first.
//
// Threads: started, quit and rendered on the audio thread (or on the main
// thread under the sampler's hand-over). active, slice and position are
// relaxed atomics that views read.
#include <atomic>
#include <cstdint>

class ZMSystemInfo;

class ZMSliceSampleReader {
public:
    enum State : std::uint32_t { kAttack = 0, kHold = 1, kRelease = 2, kEnded = 3 };
    // Fade lengths of whole-range plays and of a soft quit, in samples.
    static constexpr int kFadeSamples = 40;
    static constexpr float kFadeStep = 1.0f / kFadeSamples;

    // [audio] Starts the voice on frames frames from left and right. pitch in
    // semitones is limited to -128 ... 128; attack, release and hold are
    // proportions 0 ... 1 of the voice's output length (non-finite: 0);
    // rateRatio is the file rate over the system rate (it stretches the
    // output length). A voice that would play no sample stays inactive.
    void start(float pitch, float attack, float release, float volume, float hold, bool reverse, float* left,
               float* right, unsigned long frames, ZMSystemInfo& info, float rateRatio);
    // [audio] Starts a plain play at unity pitch and volume with 40-sample
    // fades in and out (whole range and previews).
    void startPlain(float* left, float* right, unsigned long frames, ZMSystemInfo& info, float rateRatio);
    // [audio] Fades to silence in 40 samples from the current level.
    void softQuit();
    // [audio] Adds samples output samples into left and right. False when the
    // voice ended during the block (it is then inactive) or was inactive
    // (it then adds nothing); true otherwise.
    bool process(float* left, float* right, int samples);

    // [any] The frame an interpolated read at position takes first: the
    // integer part, limited to 0 ... frames - 1.
    static std::uint64_t indexAt(double position, std::uint64_t frames);

    float* left = nullptr;
    float* right = nullptr;
    std::atomic<double> position{0.0};  // frames from the stretch start
    float speed = 1.0f;                 // frames per output sample; negative in reverse
    float attackStep = 0.0f;
    float releaseStep = 0.0f;
    float volume = 0.0f;
    float level = 0.0f;
    std::uint32_t state = kEnded;
    std::uint64_t holdCount = 0;
    std::uint64_t remaining = 0;  // output samples left
    std::uint64_t frames = 0;     // stretch length
    std::atomic<std::uint64_t> slice{0};
    std::atomic<bool> active{false};

private:
    // Silences the voice and takes the stretch; false (voice inactive) when
    // it would play no sample.
    bool begin(float* left, float* right, unsigned long frames, float rateRatio);
    // Output samples from pos on (at most samples) in which no fade, end,
    // wrap of the interpolation partner or hold expiry can happen.
    std::int64_t quietRun(double pos, double fadeFrom, double end, int samples) const;
    // Plays samples k ... stop - 1 of such a run (stopping early where the
    // attack reaches 1 or the release 0); returns the next sample.
    int playRun(float* outLeft, float* outRight, int k, int stop, double& pos, float& g, bool& ended);
};
