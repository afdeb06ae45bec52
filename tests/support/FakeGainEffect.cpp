#include "tests/support/FakeGainEffect.h"

#include "Platform/AAX/AAX_Assert.h"
#include "Platform/AAX/AAX_Description.h"
#include "Platform/AAX/AAX_ITransport.h"

#include <cstring>
#include <string>

static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, bypass)) == 0);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, inputs)) == 1);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, outputs)) == 2);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, bufferLength)) == 3);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, midi)) == 4);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, effect)) == 6);

namespace {

AAX_Result describeComponent(AAX_IEffectDescriptor& effect, AAX_EStemFormat stem, AAX_CTypeID nativeId,
                             AAX_CTypeID suiteId, AAX_CProcessProc proc)
{
    AAX_IComponentDescriptor* c = effect.NewComponentDescriptor();
    if (!c)
        return AAX_ERROR_NULL_OBJECT;
    c->AddAudioIn(1);
    c->AddAudioOut(2);
    c->AddAudioBufferLength(3);
    c->AddDataInPort(0, 4);
    c->AddDataInPort(6, 8);
    c->AddMIDINode(4, AAX_MIDI_NODE_LOCAL_INPUT, "FakeGain", 1);
    AAX_IPropertyMap* p = c->NewPropertyMap();
    p->AddProperty(AAX_PROPERTY_CAN_BYPASS, 1);
    p->AddProperty(AAX_PROPERTY_INPUT_STEM_FORMAT, static_cast<AAX_CPropertyValue>(stem));
    p->AddProperty(AAX_PROPERTY_OUTPUT_STEM_FORMAT, static_cast<AAX_CPropertyValue>(stem));
    p->AddProperty(AAX_PROPERTY_NATIVE_PLUGIN_ID, static_cast<AAX_CPropertyValue>(nativeId));
    p->AddProperty(AAX_PROPERTY_AUDIOSUITE_PLUGIN_ID, static_cast<AAX_CPropertyValue>(suiteId));
    c->AddProcessProc_Native(proc, p);
    return effect.AddComponent(c);
}

void copyBlock(float* const* in, float* const* out, int channels, std::int32_t n)
{
    for (int c = 0; c < channels; ++c)
        if (in[c] != out[c])
            std::memmove(out[c], in[c], sizeof(float) * static_cast<std::size_t>(n));
}

void putWord(std::vector<std::uint8_t>& bytes, std::uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
}

std::uint32_t getWord(const char* p)
{
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i)
        w = (w << 8) | static_cast<unsigned char>(p[i]);
    return w;
}

} // namespace

AAX_Result FakeGain_GetEffectDescriptions(AAX_ICollection* collection)
{
    if (!collection)
        return AAX_ERROR_NULL_OBJECT;
    AAX_IEffectDescriptor* d = collection->NewDescriptor();
    if (!d)
        return AAX_ERROR_NULL_OBJECT;
    AAX_Result err = describeComponent(*d, AAX_STEM_MONO, AAX_FourCC("FGMN"), AAX_FourCC("FGMA"),
                                       &FakeGainParameters::Process<1>);
    if (err != 0)
        AAX_Assert(fakegain::kSourceName, fakegain::kMonoAddLine, "err == 0");
    err = describeComponent(*d, AAX_STEM_STEREO, AAX_FourCC("FGSN"), AAX_FourCC("FGSA"),
                            &FakeGainParameters::Process<2>);
    if (err != 0)
        AAX_Assert(fakegain::kSourceName, fakegain::kStereoAddLine, "err == 0");
    d->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&FakeGainParameters::Create), AAX_PROC_EFFECT_PARAMETERS_CREATOR);
    d->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&FakeGainGUI::Create), AAX_PROC_EFFECT_GUI_CREATOR);
    d->AddCategory(AAX_CATEGORY_EFFECT);
    d->AddName("FakeGain");
    AAX_IPropertyMap* p = d->NewPropertyMap();
    p->AddProperty(AAX_PROPERTY_MANUFACTURER_ID, static_cast<AAX_CPropertyValue>(AAX_FourCC("TsMk")));
    p->AddProperty(AAX_PROPERTY_PRODUCT_ID, static_cast<AAX_CPropertyValue>(AAX_FourCC("FkGn")));
    p->AddProperty(AAX_PROPERTY_CAN_BYPASS, 1);
    p->AddProperty(AAX_PROPERTY_151, 0);
    d->SetProperties(p);
    collection->AddEffect("test.maker.aax.FakeGain", d);
    collection->SetManufacturerName("Test Maker");
    collection->AddPackageName("FakeGain");
    return AAX_SUCCESS;
}

// ---- Parameters

AAX_CEffectParameters* FakeGainParameters::Create()
{
    return new FakeGainParameters();
}

AAX_Result FakeGainParameters::EffectInit()
{
    ++initCalls;
    mPacketDispatcher.RegisterPacket("effc", 6, this, &FakeGainParameters::SetEffectPointer);

    mParameterManager.RemoveAllParameters();
    auto* bypass = new AAX_CParameter<bool>(AAX_MASTER_BYPASS_ID, "Master Bypass", false,
                                            AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_PARAMETER_DISCRETE);
    mParameterManager.AddParameter(bypass);
    mPacketDispatcher.RegisterPacket(AAX_MASTER_BYPASS_ID, 0);

    auto* gain = new AAX_CParameter<float>(fakegain::kGainId, "Gain", 0.0f,
                                           AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
                                           AAX_CPercentDisplayDelegateDecorator<float>(
                                               AAX_CNumberDisplayDelegate<float, 2u, 0u>()),
                                           true);
    gain->SetNormalizedDefaultValue(gain_.load());
    mParameterManager.AddParameter(gain);

    auto* invert = new AAX_CParameter<bool>(fakegain::kInvertId, "Invert", false, AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
    invert->SetNumberOfSteps(2);
    invert->SetNormalizedDefaultValue(invert_.load() ? 1.0 : 0.0);
    mParameterManager.AddParameter(invert);

    if (Controller()->GetSampleRate(&initSampleRate) != AAX_SUCCESS)
        initSampleRate = 44100.0;
    if (!Transport() || Transport()->GetCurrentTempo(&initTempo) != AAX_SUCCESS)
        initTempo = 120.0;
    return AAX_SUCCESS;
}

AAX_Result FakeGainParameters::Uninitialize()
{
    ++uninitCalls;
    return AAX_SUCCESS;
}

AAX_Result FakeGainParameters::SetEffectPointer(AAX_CPacket& packet)
{
    packet.SetSize(sizeof(FakeGainParameters*));
    *packet.GetPtr<FakeGainParameters*>() = this;
    return AAX_SUCCESS;
}

AAX_Result FakeGainParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source)
{
    if (id)
        updates.emplace_back(id);
    if (id && std::strcmp(id, fakegain::kGainId) == 0)
        gain_.store(static_cast<float>(value));
    else if (id && std::strcmp(id, fakegain::kInvertId) == 0)
        invert_.store(value > 0.5);
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
}

// ---- Chunk: header words (7 words, version 15, tempo, rate, format), gain, invert.

std::vector<std::uint8_t> FakeGainParameters::stateBytes() const
{
    std::vector<std::uint8_t> bytes;
    float g = gain_.load();
    float tempo = 120.0f;
    float rate = static_cast<float>(initSampleRate);
    std::uint32_t bits = 0;
    putWord(bytes, 7);
    putWord(bytes, 15);
    std::memcpy(&bits, &tempo, 4);
    putWord(bytes, bits);
    std::memcpy(&bits, &rate, 4);
    putWord(bytes, bits);
    putWord(bytes, 26101977);
    std::memcpy(&bits, &g, 4);
    putWord(bytes, bits);
    putWord(bytes, invert_.load() ? 1u : 0u);
    return bytes;
}

AAX_Result FakeGainParameters::GetNumberOfChunks(std::int32_t* count) const
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result FakeGainParameters::GetChunkIDFromIndex(std::int32_t, AAX_CTypeID* id) const
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    *id = fakegain::kChunkId;
    return AAX_SUCCESS;
}

AAX_Result FakeGainParameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size)
{
    if (id != fakegain::kChunkId)
        return AAX_CEffectParameters::GetChunkSize(id, size);
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    std::vector<std::uint8_t> bytes = stateBytes();
    *size = static_cast<std::uint32_t>(bytes.size());
    std::lock_guard<std::mutex> lock(cacheMutex_);
    cache_[std::this_thread::get_id()] = std::move(bytes);
    return AAX_SUCCESS;
}

AAX_Result FakeGainParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk)
{
    if (id != fakegain::kChunkId)
        return AAX_CEffectParameters::GetChunk(id, chunk);
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(cacheMutex_);
    std::vector<std::uint8_t>& entry = cache_[std::this_thread::get_id()];
    if (entry.empty())
        return AAX_ERROR_CHUNK;
    if (!chunk->fData || chunk->fSize < static_cast<std::int32_t>(entry.size()))
        return AAX_ERROR_CHUNK;
    std::memcpy(chunk->fData, entry.data(), entry.size());
    chunk->fSize = static_cast<std::int32_t>(entry.size());
    entry.clear();
    return AAX_SUCCESS;
}

AAX_Result FakeGainParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    if (id != fakegain::kChunkId)
        return AAX_CEffectParameters::SetChunk(id, chunk);
    if (!chunk || !chunk->fData)
        return AAX_ERROR_NULL_OBJECT;
    if (chunk->fSize != 28 || getWord(chunk->fData) != 7 || getWord(chunk->fData + 16) != 26101977)
        return AAX_ERROR_INVALID_ARGUMENT;
    std::uint32_t bits = getWord(chunk->fData + 20);
    float g = 0.0f;
    std::memcpy(&g, &bits, 4);
    if (!(g >= 0.0f && g <= 1.0f))
        return AAX_ERROR_INVALID_ARGUMENT;
    gain_.store(g);
    invert_.store(getWord(chunk->fData + 24) != 0);
    if (AAX_IParameter* p = mParameterManager.GetParameterByID(fakegain::kGainId))
        p->UpdateNormalizedValue(g);
    if (AAX_IParameter* p = mParameterManager.GetParameterByID(fakegain::kInvertId))
        p->UpdateNormalizedValue(invert_.load() ? 1.0 : 0.0);
    return AAX_SUCCESS;
}

// ---- Process

template <int Channels>
void FakeGainParameters::Process(void* const instancesBegin[], const void* instancesEnd)
{
    for (void* const* it = instancesBegin; it != instancesEnd; ++it) {
        auto* ctx = static_cast<FakeGainContext*>(*it);
        const std::int32_t n = *ctx->bufferLength;
        FakeGainParameters* self = ctx->effect ? *ctx->effect : nullptr;
        if (!self) {
            copyBlock(ctx->inputs, ctx->outputs, Channels, n);
            continue;
        }
        Block b;
        b.frames = n;
        const AAX_CMidiStream* midi = ctx->midi->GetNodeBuffer();
        b.midiCount = midi->packetCount;
        if (midi->packetCount > 0) {
            b.firstMidi = midi->packets[0];
            b.lastMidi = midi->packets[midi->packetCount - 1];
        }
        if (AAX_ITransport* t = self->Transport()) {
            t->GetCurrentTempo(&b.tempo);
            t->IsTransportPlaying(&b.playing);
            t->GetCurrentMeter(&b.meterNumerator, &b.meterDenominator);
            t->GetCurrentTickPosition(&b.ticks);
            t->GetTicksPerQuarter(&b.ticksPerQuarter);
            t->GetCurrentLoopPosition(&b.looping, &b.loopStart, &b.loopEnd);
        }
        b.bypassed = *ctx->bypass != 0;
        if (b.bypassed) {
            copyBlock(ctx->inputs, ctx->outputs, Channels, n);
        } else {
            const float g = self->gain_.load() * (self->invert_.load() ? -1.0f : 1.0f);
            for (int c = 0; c < Channels; ++c)
                for (std::int32_t i = 0; i < n; ++i)
                    ctx->outputs[c][i] = ctx->inputs[c][i] * g;
        }
        double request = self->requestGainOnProcess.load();
        if (request >= 0.0)
            self->SetParameterNormalizedValue(fakegain::kGainId, request);
        self->lastBlock = b;
        ++self->blocks;
    }
}

template void FakeGainParameters::Process<1>(void* const[], const void*);
template void FakeGainParameters::Process<2>(void* const[], const void*);

// ---- GUI

AAX_CEffectGUI* FakeGainGUI::Create()
{
    return new FakeGainGUI();
}

void FakeGainGUI::CreateViewContainer()
{
    ++containersCreated;
    effect = dynamic_cast<FakeGainParameters*>(GetEffectParameters());
    nativeView = GetViewContainer() ? GetViewContainer()->GetPtr() : nullptr;
    if (GetViewContainer())
        GetViewContainer()->SetViewSize(AAX_Point{fakegain::kViewHeight, fakegain::kViewWidth});
}

void FakeGainGUI::DeleteViewContainer()
{
    ++containersDeleted;
    nativeView = nullptr;
}

AAX_Result FakeGainGUI::GetViewSize(AAX_Point* size)
{
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    size->horz = fakegain::kViewWidth;
    size->vert = fakegain::kViewHeight;
    return AAX_SUCCESS;
}

AAX_Result FakeGainGUI::Draw(AAX_Rect* rect)
{
    ++draws;
    if (rect)
        lastRect = *rect;
    return AAX_SUCCESS;
}

AAX_Result FakeGainGUI::TimerWakeup()
{
    ++wakeups;
    return AAX_SUCCESS;
}
