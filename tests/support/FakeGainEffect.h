#pragma once
// A small effect written against the AAX model, for testing the host: a gain
// with a polarity switch and the master bypass, a word-chunk state cached per
// calling thread, a mono and a stereo component laid out like the product's
// (bypass port 0, audio 1 and 2, block length 3, MIDI node 4, effect pointer
// port 6 filled by the packet "effc"), and an editor of 400 x 300 pixels.
// Its process procedure records what each block brought (MIDI, transport,
// bypass) so that tests can check what the host delivered.
#include "Platform/AAX/AAX_CEffectGUI.h"
#include "Platform/AAX/AAX_CEffectParameters.h"
#include "Platform/AAX/AAX_Description.h"
#include "Platform/AAX/AAX_MidiNode.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class FakeGainParameters;

struct FakeGainContext {
    std::int32_t* bypass;         // field 0
    float* const* inputs;         // field 1
    float* const* outputs;        // field 2
    std::int32_t* bufferLength;   // field 3
    AAX_IMidiNode* midi;          // field 4
    void* unused;                 // field 5
    FakeGainParameters** effect;  // field 6
};

// The package's registration entry.
AAX_Result FakeGain_GetEffectDescriptions(AAX_IHostCollection* collection);

namespace fakegain {
constexpr AAX_ParamId kGainId = "0";
constexpr AAX_ParamId kInvertId = "1";
constexpr const char* kSourceName = "tests/support/FakeGainEffect";
constexpr int kMonoAddLine = 101;
constexpr int kStereoAddLine = 102;
inline constexpr AAX_TypeId kChunkId = AAX_FourCC("fkgn");
constexpr float kViewWidth = 400.0f;
constexpr float kViewHeight = 300.0f;
}  // namespace fakegain

class FakeGainParameters final : public AAX_CEffectParameters {
public:
    static AAX_CEffectParameters* Create();

    AAX_Result EffectInit() override;
    AAX_Result Uninitialize() override;
    AAX_Result UpdateParameterNormalizedValue(AAX_ParamId id, double value, AAX_UpdateSource source) override;
    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_TypeId* id) const override;
    AAX_Result GetChunkSize(AAX_TypeId id, std::uint32_t* size) override;
    AAX_Result GetChunk(AAX_TypeId id, AAX_SPlugInChunk* chunk) override;
    AAX_Result SetChunk(AAX_TypeId id, const AAX_SPlugInChunk* chunk) override;

    AAX_Result SetEffectPointer(AAX_CPacket& packet);

    // The real-time procedures.
    template <int Channels>
    static void Process(void* const instancesBegin[], const void* instancesEnd);

    // ---- What the tests look at.
    struct Block {
        std::int32_t frames = 0;
        bool bypassed = false;
        std::uint32_t midiCount = 0;
        AAX_MidiPacket firstMidi;
        AAX_MidiPacket lastMidi;
        double tempo = 0.0;
        bool playing = false;
        std::int32_t meterNumerator = 0;
        std::int32_t meterDenominator = 0;
        std::int64_t ticks = 0;
        std::int64_t ticksPerQuarter = 0;
        bool looping = false;
        std::int64_t loopStart = 0;
        std::int64_t loopEnd = 0;
    };
    Block lastBlock;  // written by the process procedure
    int blocks = 0;
    int initCalls = 0;
    int uninitCalls = 0;
    double initSampleRate = 0.0;
    double initTempo = 0.0;
    std::vector<std::string> updates;  // ids the host updated, in order
    // When set, the state is empty (size 0).
    bool emptyState = false;
    // When set, each processed block asks the host to set the gain to this.
    std::atomic<double> requestGainOnProcess{-1.0};

    float gain() const { return gain_.load(); }
    bool inverted() const { return invert_.load(); }

private:
    std::vector<std::uint8_t> stateBytes() const;

    std::atomic<float> gain_{1.0f};
    std::atomic<bool> invert_{false};
    std::mutex cacheMutex_;
    std::map<std::thread::id, std::vector<std::uint8_t>> cache_;
};

class FakeGainGUI final : public AAX_CEffectGUI {
public:
    static AAX_CEffectGUI* Create();

    AAX_Result GetViewSize(AAX_Point* size) override;
    AAX_Result Draw(AAX_Rect* rect) override;
    AAX_Result TimerWakeup() override;

    int contentsCreated = 0;
    int containersCreated = 0;
    int containersDeleted = 0;
    int wakeups = 0;
    int draws = 0;
    AAX_Rect lastRect;
    void* nativeView = nullptr;
    FakeGainParameters* effect = nullptr;

protected:
    void CreateViewContents() override { ++contentsCreated; }
    void CreateViewContainer() override;
    void DeleteViewContainer() override;
};
