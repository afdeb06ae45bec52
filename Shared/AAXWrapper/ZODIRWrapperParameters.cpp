// The wrapper's life, its host parameters and its state chunk.
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"

#include "Platform/AAX/AAX_CParameter.h"
#include "Platform/AAX/AAX_Delegates.h"
#include "Platform/VST2/AEffEditor.h"
#include "Platform/VST2/VstParameterProperties.h"
#include "Shared/AAXWrapper/ZODIRWrapperProcess.h"
#include "Shared/AudioUnitWrapper/StaticHandler2.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace {

// The factory is process-wide, so one set applies to every instance created afterwards. The
// release store in setPluginFactory pairs with the acquire load in the constructor.
std::atomic<ZODIRWrapperParameters::PluginFactory> s_pluginFactory{nullptr};

// Size of the buffer the plug-in writes a parameter name into.
constexpr std::size_t kNameBufferSize = 128;

// The plug-in parameter an id names: exactly the decimal text of 0 to
// count - 1 (no sign, no leading zero, nothing after it); -1 otherwise.
VstInt32 parameterIndexOf(AAX_ParamId id, VstInt32 count) {
    // With count 20: "12" gives 12 and "0" gives 0. "012", "-3", "1a" and "20" give -1, as do a
    // null or empty id.
    if (!id || !*id)
        return -1;
    if (id[0] == '0')
        return id[1] == '\0' && count > 0 ? 0 : -1;
    std::int64_t value = 0;
    for (const char* p = id; *p; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        value = value * 10 + (*p - '0');
        // Returning as soon as the value reaches count keeps it below count, so a long digit
        // string cannot overflow.
        if (value >= count)
            return -1;
    }
    return static_cast<VstInt32>(value);
}

}  // namespace

void ZODIRWrapperParameters::setPluginFactory(PluginFactory factory) {
    s_pluginFactory.store(factory, std::memory_order_release);
}

AAX_CEffectParameters* ZODIRWrapperParameters::Create() {
    try {
        // Out of memory gives the host a null object instead of an exception.
        return new ZODIRWrapperParameters();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ZODIRWrapperParameters::ZODIRWrapperParameters() {
    // 1. The MIDI event blocks: every record is a real-time MIDI event of 32
    // bytes; only delta frames and data bytes change later.
    for (int b = 0; b < 3; ++b) {
        // Each of the three blocks is a list whose entries point at its own records, so the list
        // can be handed over as VstEvents. Block 1 later receives the plug-in's outgoing MIDI.
        mEventStorage[b].reset(new EventStorage());
        EventStorage& storage = *mEventStorage[b];
        // Zeroing first leaves every field not set below at 0.
        std::memset(static_cast<void*>(&storage), 0, sizeof storage);
        for (std::uint32_t i = 0; i < kEventCapacity; ++i) {
            VstMidiEvent& record = storage.records[i];
            record.type = kVstMidiType;
            record.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent));
            record.flags = kVstMidiEventIsRealtime;
            storage.list.events[i] = reinterpret_cast<VstEvent*>(&record);
        }
        // Each block starts empty, with count 0 and its full capacity.
        mEventBlocks[b] = ZODIRWrapperEventBlock{&storage.list, storage.records, kEventCapacity, 0};
    }
    mPluginMidi = &mEventBlocks[1];
    // The mono buffer starts zero-filled, and its capacity is recorded with it.
    mMonoRight.reset(new float[kInitialMonoBlock]());
    mMonoRightCapacity = kInitialMonoBlock;

    // 2. The library's start-up with the product's values.
    ZMAppData appData{kAppVersion, kAppPresetVersion, kAppName};
    ZMLIB::init(appData, ZMLIB::kCompiledVersion, true);

    // 3. and 4. The plug-in object, in its 32-byte aligned block. A failed
    // allocation (or construction) leaves the wrapper without one.
    try {
        PluginFactory factory = s_pluginFactory.load(std::memory_order_acquire);
        // Without a registered factory, a ZMUniClient is built directly. Either way the plug-in
        // gets UniClientCallback, which finds no wrapper until step 5. std::bad_alloc derives from
        // std::exception, so a failed allocation lands in the catch as well.
        mUniClient = factory ? factory(&UniClientCallback) : new ZMUniClient(&UniClientCallback, 0, false);
    } catch (const std::exception&) {
        mUniClient = nullptr;
    }
    mAEffect = mUniClient ? mUniClient->getAeffect() : nullptr;

    // 5. From here on the callback finds this instance.
    if (mAEffect)
        StaticHandler2::add(this, mAEffect);
}

ZODIRWrapperParameters::~ZODIRWrapperParameters() {
    // The view loses its wrapper pointer first, so later GUI calls see null instead of this
    // object.
    if (mGUI) {
        mGUI->mWrapper = nullptr;
        mGUI = nullptr;
    }
    // A host that never uninitialised the instance leaves the plug-in here.
    Uninitialize();
}

VstIntPtr ZODIRWrapperParameters::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Without a plug-in or a dispatcher, every opcode answers 0.
    if (!mAEffect || !mAEffect->dispatcher)
        return 0;
    return mAEffect->dispatcher(mAEffect, opcode, index, value, ptr, opt);
}

AEffEditor* ZODIRWrapperParameters::pluginEditor() const {
    return mUniClient ? mUniClient->hostEditor : nullptr;
}

void ZODIRWrapperParameters::forgetGUI(const ZODIRWrapperCustomView* gui) {
    if (mGUI == gui)
        mGUI = nullptr;
}

// ---- Life

AAX_Result ZODIRWrapperParameters::EffectInit() {
    // The wrapper field is routed before the null check, so packets carry this pointer even when
    // there is no plug-in.
    mPackets.Route(kWrapperPacketId, kZODIRWrapperField, this, &ZODIRWrapperParameters::SetWrapperPointer);
    if (!mUniClient)
        return kAAXErrorNullObject;

    updateParameters();

    double sampleRate = kDefaultSampleRate;
    // The default is used when there is no controller, the query fails, or the rate is non-finite
    // or not positive. Tempo below only has to be finite.
    if (!HostController() || HostController()->QuerySampleRate(&sampleRate) != kAAXSuccess || !std::isfinite(sampleRate)
        || sampleRate <= 0.0)
        sampleRate = kDefaultSampleRate;
    mTimeInfo.sampleRate = sampleRate;

    double tempo = kDefaultTempo;
    if (!HostTransport() || HostTransport()->QueryTempo(&tempo) != kAAXSuccess || !std::isfinite(tempo))
        tempo = kDefaultTempo;
    mTimeInfo.tempo = tempo;
    mTimeInfo.barStartPos = 0.0;

    // updateParameters returns at once while this flag is set. A rebuild asked for during the
    // plug-in's sample-rate handling keeps mParametersChanged set and happens on a later
    // TimerWakeup.
    mInitialising.store(true, std::memory_order_release);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    mInitialising.store(false, std::memory_order_release);
    return kAAXSuccess;
}

AAX_Result ZODIRWrapperParameters::Uninitialize() {
    // The instance is unregistered first, so callbacks made during close find no wrapper. The
    // pointers are cleared before close, so a second call (such as the destructor's after the
    // host's Uninitialize) does nothing.
    StaticHandler2::remove(this);
    if (mUniClient) {
        ZMUniClient* uniClient = mUniClient;
        mUniClient = nullptr;
        mAEffect = nullptr;
        uniClient->close();
        delete uniClient;
    }
    return kAAXSuccess;
}

AAX_Result ZODIRWrapperParameters::SetWrapperPointer(AAX_CPacket& packet) {
    // The whole port is zeroed, then this pointer is written at its start.
    packet.SetByteSize(kZODIRWrapperPortBytes);
    std::memset(packet.Storage<unsigned char>(), 0, kZODIRWrapperPortBytes);
    *packet.Storage<ZODIRWrapperParameters*>() = this;
    return kAAXSuccess;
}

// ---- Parameters

void ZODIRWrapperParameters::updateParameters() {
    if (mInitialising.load(std::memory_order_acquire) || !mUniClient || !mAEffect)
        return;

    double bypassValue = 0.0;
    // The host's bypass value is read before RemoveAll discards the old parameter.
    if (const AAX_Parameter* old = mParameters.FindById(kAAXMasterBypassId))
        bypassValue = old->NormalizedValue();
    mParameters.RemoveAll();

    auto* bypass =
        new AAX_CParameter<bool>(kAAXMasterBypassId, kMasterBypassName, false, AAX_CBinaryTaperDelegate<bool>(),
                                 AAX_CBinaryDisplayDelegate<bool>(kMasterBypassOff, kMasterBypassOn), true);
    bypass->SetStepCount(2);
    bypass->SetKind(AAX_PARAMETER_DISCRETE);
    // The host's bypass survives a rebuild.
    bypass->StoreNormalizedValue(bypassValue);
    mParameters.Adopt(bypass);
    mPackets.Route(kAAXMasterBypassId, kZODIRBypassField);

    // Ids "0" to count - 1 are the ones parameterIndexOf and the callback's ParameterId expect.
    const VstInt32 count = mAEffect->numParams;
    for (VstInt32 i = 0; i < count; ++i) {
        VstParameterProperties properties{};
        // A failed property query counts as no flags, which makes the parameter continuous.
        if (!mUniClient->getParameterProperties(i, &properties))
            properties = VstParameterProperties{};
        char name[kNameBufferSize] = {};
        mUniClient->getParameterName(i, name);
        // The terminator is forced even if the plug-in fills the whole buffer.
        name[kNameBufferSize - 1] = '\0';
        char id[16];
        std::snprintf(id, sizeof id, "%d", static_cast<int>(i));

        AAX_Parameter* parameter = nullptr;
        // A switch becomes a two-state boolean. Any other parameter becomes a linear 0 to 1 float
        // with a percent display and the largest step count.
        if (properties.flags & kVstParameterIsSwitch) {
            auto* p = new AAX_CParameter<bool>(id, name, false, AAX_CBinaryTaperDelegate<bool>(),
                                               AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
            p->SetStepCount(2);
            parameter = p;
        } else {
            auto* p = new AAX_CParameter<float>(
                id, name, 0.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
                AAX_CPercentDisplayDelegateDecorator<float>(AAX_CNumberDisplayDelegate<float, 2u, 0u>()), true);
            p->SetStepCount(2147483647);
            parameter = p;
        }
        // The plug-in's current value becomes the host parameter's default.
        parameter->SetNormalizedDefault(mUniClient->getParameter(i));
        mParameters.Adopt(parameter);
    }
    // The flag is cleared only after a full rebuild; the early return above leaves it set.
    mParametersChanged.store(false, std::memory_order_release);
}

AAX_Result ZODIRWrapperParameters::UpdateParameterNormalizedValue(AAX_ParamId id, double value,
                                                                  AAX_UpdateSource source) {
    // The plug-in gets the value before the base class records it. Bypass, non-finite values and
    // ids that name no plug-in parameter are not forwarded, but still reach the base class.
    if (id && std::strcmp(id, kAAXMasterBypassId) != 0 && mAEffect && mAEffect->setParameter && std::isfinite(value)) {
        const VstInt32 index = parameterIndexOf(id, mAEffect->numParams);
        if (index >= 0)
            mAEffect->setParameter(mAEffect, index, static_cast<float>(value));
    }
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
}

// ---- Chunks

AAX_Result ZODIRWrapperParameters::GetNumberOfChunks(std::int32_t* count) const {
    if (!count)
        return kAAXErrorNullObject;
    *count = 1;
    return kAAXSuccess;
}

// The index is ignored, since there is only one chunk.
AAX_Result ZODIRWrapperParameters::GetChunkIDFromIndex(std::int32_t, AAX_TypeId* id) const {
    if (!id)
        return kAAXErrorNullObject;
    *id = kChunkId;
    return kAAXSuccess;
}

AAX_Result ZODIRWrapperParameters::GetChunkSize(AAX_TypeId id, std::uint32_t* size) {
    if (id != kChunkId)
        return AAX_CEffectParameters::GetChunkSize(id, size);
    if (!size || !mAEffect)
        return kAAXErrorNullObject;
    void* data = nullptr;
    // An answer of -1, one above 0x7FFFFFFF, or null data all give 0 bytes.
    const VstIntPtr answer = dispatch(effGetChunk, 0, 0, &data, 0.0f);
    // A block the plug-in cannot have made counts as an empty state.
    const std::size_t bytes =
        (answer > 0 && answer <= static_cast<VstIntPtr>(0x7FFFFFFF) && data) ? static_cast<std::size_t>(answer) : 0;
    *size = static_cast<std::uint32_t>(bytes);
    std::lock_guard<std::mutex> lock(mChunkMutex);
    // The copy is cached per calling thread, because the host follows with GetChunk on the same
    // thread and a buffer of the reported size.
    std::vector<std::uint8_t>& entry = mChunkCache[std::this_thread::get_id()];
    entry.clear();
    if (bytes > 0) {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        entry.assign(begin, begin + bytes);
    }
    return kAAXSuccess;
}

AAX_Result ZODIRWrapperParameters::GetChunk(AAX_TypeId id, AAX_SPlugInChunk* chunk) {
    if (id != kChunkId)
        return AAX_CEffectParameters::GetChunk(id, chunk);
    if (!chunk)
        return kAAXErrorNullObject;
    std::lock_guard<std::mutex> lock(mChunkMutex);
    std::vector<std::uint8_t>& entry = mChunkCache[std::this_thread::get_id()];
    // With no cached copy (no earlier GetChunkSize on this thread, or an empty state), GetChunk
    // returns kAAXErrorChunk.
    if (entry.empty())
        return kAAXErrorChunk;
    // A buffer smaller than the copy is rejected, and the cached copy stays for a retry.
    if (!chunk->data || chunk->byteCount < 0 || static_cast<std::size_t>(chunk->byteCount) < entry.size())
        return kAAXErrorInvalidArgument;
    std::memcpy(chunk->data, entry.data(), entry.size());
    chunk->byteCount = static_cast<std::int32_t>(entry.size());
    // The copy is cleared after use, so each GetChunkSize serves exactly one GetChunk.
    entry.clear();
    return kAAXSuccess;
}

AAX_Result ZODIRWrapperParameters::SetChunk(AAX_TypeId id, const AAX_SPlugInChunk* chunk) {
    if (id != kChunkId)
        return AAX_CEffectParameters::SetChunk(id, chunk);
    // Null data is accepted only together with a byte count of 0.
    if (!chunk || !mAEffect || (!chunk->data && chunk->byteCount != 0))
        return kAAXErrorNullObject;
    if (chunk->byteCount < 0)
        return kAAXErrorInvalidArgument;
    // The byte count travels as the value argument. An answer of 0 from the plug-in means it
    // rejected the state.
    const VstIntPtr taken = dispatch(effSetChunk, 0, chunk->byteCount, chunk->data, 0.0f);
    return taken != 0 ? kAAXSuccess : kAAXErrorInvalidArgument;
}
