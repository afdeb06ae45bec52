#pragma once
// One voice of the grain sampler. Every grainInterval + 1 output samples it
// starts a grain of grainLength sample frames at position, moved back to the
// start of the pitch period that holds it, and plays the overlapping grains
// at speed under a sine window. The owner moves position (the voice never
// does), so pitch (setPitch) and time (position) are independent: the voice
// holds, scrubs, stretches or transposes the sample. Without grains
// (grainsPerVoice 0) it outputs the sample value at position.
//
// The grain readers and the countdown live in the shared ZMSamplerPlusData;
// the voice sets its inUse while it processes and plays only while the data
// is ready (see ZMSamplerPlusData). Voices of one data object are processed
// one after another. Nothing on the audio path allocates or locks.
#include "Shared/ZMLib/Sampler/ZMSamplerPlusData.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

#include <cstdint>

class ZMSystemInfo;

class ZMSamplerPlus {
public:
    static constexpr std::uint64_t kDefaultGrainLength = 3528;  // 80 ms at 44.1 kHz
    static constexpr float kDefaultGrainInterval = 882.0f;      // 20 ms at 44.1 kHz, less one

    // [main]
    ZMSamplerPlus();
    // [main] Releases the scratch arrays.
    ~ZMSamplerPlus() = default;
    ZMSamplerPlus(const ZMSamplerPlus&) = delete;
    ZMSamplerPlus& operator=(const ZMSamplerPlus&) = delete;

    // [main] Voice number index of data (sized for more voices than index by
    // ZMSamplerPlusData::init; a voice beyond that renders zeros), the system
    // information's control-rate length sizes the scratch arrays. Allocates.
    void init(int index, ZMSystemInfo* info, ZMSamplerPlusData* data);

    // [audio, main] speed = max(pitch, 0.1) (a pitch that is not a number counts
    // as 1), times the file's rate over the system's when they differ and the
    // file has a rate.
    void setPitch(double pitch);

    // [audio] Renders count samples into the buffers, overwriting them: zeros
    // while the data is not ready. A count above the control-rate length is
    // rendered as consecutive blocks of at most that length.
    void process(float* left, float* right, int count);
    // [audio] One output sample, as process with a count of 1; the caller has
    // made sure that the data is ready. A grain that ends on this sample
    // contributes its value here as it does in a block (only the samples
    // after its end are zeros), so a voice played sample by sample sounds
    // exactly as one played in blocks.
    void processSampleNoReadyCheck(float* left, float* right);

    std::int64_t voiceIndex = 0;
    std::int64_t firstGrain = 0;
    ZMSystemInfo* systemInfo = nullptr;
    std::uint64_t position = 0;                                         // sample frame, moved by the owner
    std::uint64_t grainsPerVoice = ZMSamplerPlusData::kGrainsPerVoice;  // at most 16 are used
    std::uint64_t grainLength = kDefaultGrainLength;
    float grainInterval = kDefaultGrainInterval;
    double speed = 1.0;
    ZMSamplerPlusData* data = nullptr;
    ZMArray<float> scratchLeft{nullptr, false, true};
    ZMArray<float> scratchRight{nullptr, false, true};
    std::uint64_t nextGrain = 0;

private:
    // One block of at most the scratch length, with inUse held and the data
    // checked.
    void render(float* left, float* right, int count);
    void startGrains(int count);
};
