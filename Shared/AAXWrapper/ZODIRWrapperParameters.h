#pragma once
// The host wrapper of one instance: an AAX effect-parameters object that owns
// one plug-in object (ZMUniClient, a VST 2 style effect) and translates
// between the two. It publishes the plug-in's parameters as host parameters
// (plus the host's master bypass), carries parameter changes, the state chunk,
// MIDI, transport and the editor window across, and answers the plug-in's
// audio-master requests (UniClientCallback). The real-time side is the
// process procedure in ZODIRWrapperProcess.h.
//
// Creation builds the plug-in object with UniClientCallback and then
// registers the pair (wrapper, the plug-in's AEffect) in StaticHandler2; until
// then, and for a record that is not registered, the callback answers 0.
// When the plug-in object cannot be made, the wrapper lives on without one:
// nothing is registered, every call answers an error or does nothing, and
// the process procedure passes audio through.
//
// Threads: creation, EffectInit, parameter updates, chunks, GUI calls and
// Uninitialize on the host's main thread; the process procedure on the
// host's real-time thread; the callback on whichever thread the plug-in
// calls from.
#include "Platform/AAX/AAX_CEffectGUI.h"
#include "Platform/AAX/AAX_CEffectParameters.h"
#include "Platform/AAX/AAX_CPacket.h"
#include "Platform/VST2/AEffect.h"
#include "Platform/VST2/VstEvents.h"
#include "Platform/VST2/VstTimeInfo.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ZMUniClient;
class AEffEditor;
struct ZODIRWrapper_Alg_Context;

template <int kInputs, int kOutputs>
void ZODIRWrapper_ProcessFunction(void* const instancesBegin[], const void* instancesEnd);

// One block of MIDI events: a VstEvents list whose pointers lead to the
// block's own records, the first record, the capacity and the fill count.
struct ZODIRWrapperEventBlock {
    VstEvents* events = nullptr;
    VstMidiEvent* first = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
};

class ZODIRWrapperParameters : public AAX_CEffectParameters {
public:
    class ZODIRWrapperCustomView;

    static constexpr std::uint32_t kEventCapacity = 256;
    static constexpr AAX_TypeId kChunkId = AAX_FourCC("zms1");
    // The packet that hands the wrapper's address to the process procedure.
    static constexpr AAX_ParamId kWrapperPacketId = "effc";
    // The application values handed to the library at creation.
    static constexpr const char* kAppVersion = "1.000.000";
    static constexpr std::int32_t kAppPresetVersion = 15;
    static constexpr const char* kAppName = "Stepcairn";
    // Fallbacks of EffectInit when the host cannot tell.
    static constexpr double kDefaultSampleRate = 44100.0;
    static constexpr double kDefaultTempo = 120.0;
    // Texts of the host's master bypass parameter.
    static constexpr const char* kMasterBypassName = "Master Bypass";
    static constexpr const char* kMasterBypassOff = "bypass";
    static constexpr const char* kMasterBypassOn = "on";
    // Size of the private right channel of a mono instance before the first
    // block longer than it.
    static constexpr std::size_t kInitialMonoBlock = 1024;

    // [main] The effect-parameters creator: a new wrapper with its plug-in
    // object; null only when the wrapper itself cannot be allocated.
    static AAX_CEffectParameters* Create();
    // [main] Leaves the registry and deletes a plug-in object that Uninitialize
    // did not delete; a GUI object still pointing here forgets the wrapper.
    ~ZODIRWrapperParameters() override;

    // ---- Host calls (main thread).
    // [main] Registers the "effc" packet, publishes the parameters, then passes
    // the host's sample rate (44100 when it gives none) to the plug-in; the
    // time information takes the rate and the transport's tempo (120 when it
    // gives none). kAAXErrorNullObject without a plug-in object.
    AAX_Result EffectInit() override;
    // [main] Leaves the registry, closes and deletes the plug-in object.
    AAX_Result Uninitialize() override;
    // [main] Every id but the master bypass's that reads exactly "0" to "115"
    // (the plug-in's parameter count less one) reaches the plug-in's
    // setParameter; then the base stores the value.
    AAX_Result UpdateParameterNormalizedValue(AAX_ParamId id, double value, AAX_UpdateSource source) override;

    // [main] One chunk, 'zms1', at every index.
    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_TypeId* id) const override;
    // [main] 'zms1': takes the plug-in's state (its host form) and keeps its
    // bytes for the calling thread; other ids go to the base.
    AAX_Result GetChunkSize(AAX_TypeId id, std::uint32_t* size) override;
    // [main] 'zms1': hands out the calling thread's kept bytes and forgets
    // them; kAAXErrorChunk (record untouched) when the thread has none, and
    // kAAXErrorInvalidArgument (bytes kept) when the record's buffer is too
    // small.
    AAX_Result GetChunk(AAX_TypeId id, AAX_SPlugInChunk* chunk) override;
    // [main] 'zms1': gives the bytes to the plug-in (its host form);
    // kAAXSuccess when the plug-in took them, kAAXErrorInvalidArgument when it
    // refused them.
    AAX_Result SetChunk(AAX_TypeId id, const AAX_SPlugInChunk* chunk) override;

    // ---- What the plug-in object is offered.
    // The audio-master callback handed to the plug-in's constructor: finds
    // the wrapper of the record in StaticHandler2 and serves automate,
    // version, time, process events, size window, sample rate, vendor and
    // product strings, canDo, update display and begin/end edit; 0 for
    // everything else and for an unknown record. Thread of the request.
    static VstIntPtr UniClientCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                       float opt);
    // Fills the time information from the host's transport and returns it.
    // Thread of the request (normally the real-time thread).
    VstTimeInfo* getTimeInfo();
    // Stores the MIDI events the plug-in sends (at most 256 per block);
    // 1 when the list held a MIDI event. Thread of the request.
    VstInt32 processEvents(VstEvents* events);
    // [main] Resizes the host's view to the editor's size; 1 when the host took
    // it.
    VstInt32 ViewSizeChanged();
    // [main] The "effc" packet: the wrapper's address, 8 bytes.
    AAX_Result SetWrapperPointer(AAX_CPacket& packet);
    // [main] Rebuilds the host parameter list from the plug-in (nothing while
    // the sample rate is being passed at initialisation or without a plug-in
    // object): "Master Bypass" (keeping its value), then one parameter per
    // plug-in parameter with its current value as default.
    void updateParameters();

    // ---- State, for the GUI object and tests.
    // [any]
    ZMUniClient* client() const { return mUniClient; }
    AEffect* effect() const { return mAEffect; }
    // True while the plug-in asked for a display update that the next
    // TimerWakeup has not yet answered.
    bool parametersChanged() const { return mParametersChanged.load(std::memory_order_acquire); }
    // The blocks of MIDI for the plug-in and from it. Real-time thread.
    const ZODIRWrapperEventBlock& hostMidi() const { return mEventBlocks[0]; }
    const ZODIRWrapperEventBlock& pluginMidi() const { return *mPluginMidi; }
    // Samples of the mono instance's private right channel. Real-time thread.
    std::size_t monoRightCapacity() const { return mMonoRightCapacity; }
    // [main] The GUI object that opened the editor, null once it is gone.
    ZODIRWrapperCustomView* gui() const { return mGUI; }

    // [main] Test seam: makes the plug-in object in place of `new ZMUniClient(
    // callback, 0, false)`; null stands for a failed allocation. Null factory:
    // the normal construction.
    using PluginFactory = ZMUniClient* (*)(audioMasterCallback callback);
    static void setPluginFactory(PluginFactory factory);

protected:
    // [main]
    ZODIRWrapperParameters();

private:
    template <int kInputs, int kOutputs>
    friend void ZODIRWrapper_ProcessFunction(void* const instancesBegin[], const void* instancesEnd);
    friend class ZODIRWrapperCustomView;

    // Raw storage of one event block.
    struct EventStorage {
        VstEvents list;
        VstMidiEvent records[kEventCapacity];
    };

    // The process procedure's work for one context with a wrapper.
    // Real-time thread.
    template <int kChannels>
    void processContext(const ZODIRWrapper_Alg_Context& context, std::int32_t frames);
    void deliverHostMidi(const ZODIRWrapper_Alg_Context& context);
    // Makes the private right channel hold at least frames samples; false
    // when it cannot. Real-time thread.
    bool fitMonoRight(std::int32_t frames);

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // [main] The plug-in's editor, or null.
    AEffEditor* pluginEditor() const;
    // [main] Called by a GUI object that goes away.
    void forgetGUI(const ZODIRWrapperCustomView* gui);

    AEffect* mAEffect = nullptr;
    std::unique_ptr<EventStorage> mEventStorage[3];
    ZODIRWrapperEventBlock mEventBlocks[3];
    ZODIRWrapperEventBlock* mPluginMidi = nullptr;
    std::atomic<bool> mPluginMidiFlag{false};
    std::atomic<bool> mParametersChanged{false};
    ZMUniClient* mUniClient = nullptr;
    std::atomic<bool> mInitialising{false};
    VstTimeInfo mTimeInfo{};
    ZODIRWrapperCustomView* mGUI = nullptr;
    std::map<std::thread::id, std::vector<std::uint8_t>> mChunkCache;
    std::mutex mChunkMutex;
    // The private right output of a mono instance.
    std::unique_ptr<float[]> mMonoRight;
    std::size_t mMonoRightCapacity = 0;
};

// [main] The editor window of one instance: opens, sizes, draws and idles the
// plug-in's editor in the host's view.
class ZODIRWrapperParameters::ZODIRWrapperCustomView : public AAX_CEffectGUI {
public:
    // [main] The GUI creator: a GUI object with no wrapper yet.
    static AAX_CEffectGUI* Create();
    // [main] Makes the wrapper forget this object.
    ~ZODIRWrapperCustomView() override;

    // [main] Forgets the wrapper as well.
    AAX_Result Uninitialize() override;
    // [main] horizontal = editor width, vertical = editor height;
    // kAAXErrorNullObject without a wrapper or an editor.
    AAX_Result GetViewSize(AAX_Point* size) override;
    // [main] Draws the editor in rect (top, left, height as bottom, width as
    // right) or, without one, in the editor's whole area; kAAXErrorNullObject
    // without a wrapper or an editor.
    AAX_Result Draw(AAX_Rect* rect) override;
    // [main] The editor's idle, then the parameter list again when the plug-in
    // asked for a display update; kAAXErrorNullObject without a wrapper or an
    // editor.
    AAX_Result TimerWakeup() override;

    // [main] The wrapper this object works for, or null.
    ZODIRWrapperParameters* wrapper() const { return mWrapper; }
    // [main] The host's view, or null.
    AAX_IEditorView* hostView() const { return EditorView(); }

protected:
    ZODIRWrapperCustomView() = default;
    // [main] Does nothing.
    void CreateViewContents() override {}
    // [main] Takes the wrapper; when the plug-in has an editor the wrapper
    // keeps this object and the editor opens on the host's native view.
    void CreateViewContainer() override;
    // [main] Closes the editor; the wrapper forgets this object.
    void DeleteViewContainer() override;

private:
    friend class ZODIRWrapperParameters;
    AEffEditor* editor() const;

    ZODIRWrapperParameters* mWrapper = nullptr;
};
