#pragma once
// One effect instance as the host drives it: made from a recorded collection
// with the mono or the stereo component, initialised with a sample rate and the
// transport's tempo, given parameter changes (the master bypass among them),
// chunks, MIDI and blocks of audio, optionally an editor, and finally
// uninitialised and deleted.
//
// The instance is the plug-in's controller and automation delegate: it answers
// the sample rate, hands out the transport, takes data packets (delivered to
// the data ports at the start of the next block) and queues the plug-in's
// parameter requests, which idle() answers on the main thread.
//
// The process procedure gets a context record per instance: every declared
// field is filled once at creation (channel pointer arrays, the block length,
// the MIDI node, the data ports' current data); a block only rebinds the
// channel pointers and the length. Setting up and running a block takes no
// lock and allocates nothing.
#include "Host/AAXHostAutomationQueue.h"
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostMidiNode.h"
#include "Host/AAXHostTransport.h"
#include "Host/AAXHostViewContainer.h"
#include "Platform/AAX/AAX_CEffectGUI.h"
#include "Platform/AAX/AAX_CEffectParameters.h"
#include "Platform/AAX/AAX_IHostController.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class AAXHostLayout { Mono, Stereo };

// One host parameter as the host shows it.
struct AAXHostParameter {
    std::string id;
    std::string name;
    bool isSwitch = false;      // two steps
    double value = 0.0;         // normalized
    double defaultValue = 0.0;  // normalized
    std::int32_t steps = 0;
    AAX_ParameterKind type = AAX_PARAMETER_CONTINUOUS;
    bool automatable = false;
    std::string text;  // the value as the plug-in shows it
};

class AAXHostInstance final : private AAX_IHostController, private AAX_IHostAutomation {
public:
    static constexpr int kMaxChannels = 2;
    static constexpr std::uint32_t kMaxChunkBytes = 64u * 1024u * 1024u;

    enum class State { Created, Initialized, Uninitialized };

    // [main] Makes an instance of the collection's first effect with the
    // component of the layout, through the effect-parameters creator; nothing
    // is initialised yet. Null, with a one-line reason in error, when there is
    // no effect, no such component, no creator, or the creator gives nothing.
    static std::unique_ptr<AAXHostInstance> create(const AAXHostCollection& collection, AAXHostLayout layout,
                                                   std::string* error);
    // [main] Closes the editor, uninitialises when initialised, deletes the
    // effect.
    ~AAXHostInstance() override;
    AAXHostInstance(const AAXHostInstance&) = delete;
    AAXHostInstance& operator=(const AAXHostInstance&) = delete;

    // ---- Settings for initialize (the transport also during the run).
    // [main]
    void setSampleRate(double rate) { sampleRate_ = rate; }
    // False: the sample-rate query fails.
    void setSampleRateAvailable(bool available) { sampleRateAvailable_ = available; }
    double sampleRate() const { return sampleRate_; }
    AAXHostTransport& transport() { return transport_; }
    AAXHostMidiNode& midi() { return midi_; }

    // ---- Lifecycle.
    // [main] InitializeWithHost with this instance as controller (the plug-in's
    // EffectInit), then posts the packets the plug-in registered. Only from Created.
    AAX_Result initialize();
    // The plug-in's Uninitialize; blocks are skipped from now on. Only from
    // Initialized.
    AAX_Result uninitialize();
    State state() const { return state_.load(std::memory_order_acquire); }

    AAXHostLayout layout() const { return layout_; }
    int channels() const { return channels_; }
    AAX_CEffectParameters& effect() { return *effect_; }
    const AAXHostComponentDescriptor& component() const { return *component_; }
    const AAXHostEffectDescriptor& descriptor() const { return *descriptor_; }
    const std::string& effectIdentifier() const { return identifier_; }

    // ---- Parameters.
    // [main]
    std::vector<AAXHostParameter> parameters() const;
    std::string masterBypassId() const;
    // The id of the parameter whose id is exactly this text, else of the first
    // whose name is exactly this text; false when there is none.
    bool findParameter(std::string_view idOrName, std::string* id) const;
    // A change made by the host (its controls or automation): the plug-in's
    // UpdateParameterNormalizedValue, then the packets it caused are posted.
    AAX_Result setParameter(const std::string& id, double normalized);
    AAX_Result setBypass(bool bypassed);
    AAX_Result parameterValue(const std::string& id, double* normalized) const;

    // [main] The host's main-thread turn: answers the plug-in's queued set requests
    // (UpdateParameterNormalizedValue, then the packets), records its touch and
    // release requests, then wakes the editor's timer when one is open.
    void idle();
    struct Gesture {
        bool touch = false;  // true: touch, false: release
        std::string id;
    };
    // The touch and release requests answered so far, oldest first; clears them.
    std::vector<Gesture> takeGestures();
    // [any] Parameter requests the queue had to drop.
    std::uint64_t droppedRequests() const { return requests_.dropped(); }

    // ---- Chunks:
    // [main] every call runs the plug-in's chunk operations on the calling
    // thread, with the plug-in's first chunk id. GetChunkSize, then GetChunk
    // into a buffer of that size (a size of 0 gives no bytes without asking for
    // them).
    AAX_Result getChunk(std::vector<std::uint8_t>* bytes, AAX_TypeId* id = nullptr);
    // [main] SetChunk with these bytes.
    AAX_Result setChunk(const std::vector<std::uint8_t>& bytes);
    // The plug-in's first chunk id; kAAXErrorUnknownChunk when it has none.
    AAX_Result firstChunkId(AAX_TypeId* id) const;

    // ---- Blocks. Real-time thread (one thread per instance at a time).
    // Binds the block: channels() input and output pointers (inputs are read
    // only), frames 0 or more; then delivers the packets posted since the last
    // block to the data ports. Never allocates.
    void setBlock(const float* const* inputs, float* const* outputs, std::int32_t frames);
    // setBlock, then a batch of this instance alone.
    void process(const float* const* inputs, float* const* outputs, std::int32_t frames);
    // Calls each component's process procedure once for all of the batch's
    // instances that use it (in batch order), then empties their MIDI nodes.
    // Every instance needs a bound block. Uninitialised instances are not
    // processed; their outputs get silence. Never allocates.
    static void processBatch(AAXHostInstance* const* instances, std::size_t count);
    // The context record handed to the process procedure.
    void* const* context() const { return fields_; }

    // ---- Editor.
    // [main] Makes the GUI through the effect's GUI creator, initialises it
    // with this controller and the effect, then gives it the view container.
    AAX_Result openEditor();
    // Takes the view container away, uninitialises and deletes the GUI.
    AAX_Result closeEditor();
    AAX_CEffectGUI* editor() { return gui_.get(); }
    AAXHostViewContainer& viewContainer() { return viewContainer_; }

private:
    AAXHostInstance() = default;

    // AAX_IHostController: the queries from any thread, DeliverPacket from the main thread.
    AAX_Result QuerySampleRate(double* sampleRate) const override;
    AAX_IHostTransport* FindTransport() override { return &transport_; }
    AAX_IHostAutomation* FindAutomation() override { return this; }
    AAX_Result DeliverPacket(AAX_FieldIndex field, const void* data, std::uint32_t byteSize) override;
    // [any] AAX_IHostAutomation.
    AAX_Result RequestValue(AAX_ParamId id, double normalizedValue) override;
    AAX_Result RequestTouch(AAX_ParamId id) override;
    AAX_Result RequestRelease(AAX_ParamId id) override;

    void deliverPackets();
    void silenceOutputs();

    // A data port: the data the context points at, and the packet waiting
    // for the next block. The waiting slot's state hands it over between the
    // posting thread and the block's thread without a lock.
    struct Port {
        enum : int { kIdle = 0, kWriting = 1, kReady = 2, kReading = 3 };
        std::uint32_t size = 0;
        alignas(16) unsigned char live[AAX_MAX_DATA_PORT_SIZE] = {};
        alignas(16) unsigned char pending[AAX_MAX_DATA_PORT_SIZE] = {};
        std::uint32_t pendingSize = 0;
        std::atomic<int> state{kIdle};
    };

    const AAXHostEffectDescriptor* descriptor_ = nullptr;
    const AAXHostComponentDescriptor* component_ = nullptr;
    std::string identifier_;
    AAX_ProcessProcedure proc_ = nullptr;
    AAXHostLayout layout_ = AAXHostLayout::Stereo;
    int channels_ = 2;

    double sampleRate_ = 44100.0;
    bool sampleRateAvailable_ = true;
    AAXHostTransport transport_;
    AAXHostMidiNode midi_;
    AAXHostAutomationQueue requests_;
    std::vector<Gesture> gestures_;

    void* fields_[AAX_MAX_CONTEXT_FIELDS] = {};
    float* inputs_[kMaxChannels] = {};
    float* outputs_[kMaxChannels] = {};
    std::int32_t blockLength_ = 0;
    std::unique_ptr<Port[]> ports_;  // one per context field
    // The fields that are data ports, so that a block looks at those only.
    std::uint8_t dataPorts_[AAX_MAX_CONTEXT_FIELDS] = {};
    std::size_t dataPortCount_ = 0;

    std::unique_ptr<AAX_CEffectParameters> effect_;
    std::unique_ptr<AAX_CEffectGUI> gui_;
    AAXHostViewContainer viewContainer_;
    std::atomic<State> state_{State::Created};
};
