/*
 * Implements the fake gain effect's registration, parameters, chunk state, process procedure and
 * editor hooks. Registration declares a mono and a stereo component whose port numbers match
 * FakeGainContext's field indices, and the asserts below check that match at compile time.
 * EffectInit routes the "effc" packet, so port 6 carries the parameters object's pointer, and
 * Process follows that pointer to read gain and invert and to write the test counters. Saving
 * state takes two calls on one thread: GetChunkSize builds the bytes and caches them under that
 * thread, then GetChunk copies and clears that entry.
 */
#include "tests/support/FakeGainEffect.h"

#include "Platform/AAX/AAX_ReportAssertion.h"
#include "Platform/AAX/AAX_Description.h"
#include "Platform/AAX/AAX_IHostTransport.h"

#include <cstring>
#include <string>

// Each port number given in describeComponent must equal the index of the matching context field,
// so reordering a field breaks the build instead of the routing; field 5 is skipped, which puts
// effect at index 6.
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, bypass)) == 0);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, inputs)) == 1);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, outputs)) == 2);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, bufferLength)) == 3);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, midi)) == 4);
static_assert(AAX_FieldIndexOf(offsetof(FakeGainContext, effect)) == 6);

namespace {

// The declared ports follow FakeGainContext: bypass 0, audio in 1, audio out 2, block length 3,
// MIDI 4 and the effect pointer port 6. Returns AddComponent's result, or a null-object error when
// no component description can be made.
AAX_Result describeComponent(AAX_IEffectDescription& effect, AAX_EStemFormat stem, AAX_TypeId nativeId,
                             AAX_TypeId suiteId, AAX_ProcessProcedure proc) {
    AAX_IComponentDescription* c = effect.CreateComponentDescription();
    if (!c)
        return kAAXErrorNullObject;
    c->DeclareAudioInput(1);
    c->DeclareAudioOutput(2);
    c->DeclareBlockLength(3);
    c->DeclareDataPort(0, 4);
    c->DeclareDataPort(6, 8);
    c->DeclareMidiNode(4, AAX_MIDI_NODE_LOCAL_INPUT, "FakeGain", 1);
    AAX_IPropertySet* p = c->CreatePropertyMap();
    p->SetProperty(AAX_PROPERTY_CAN_BYPASS, 1);
    p->SetProperty(AAX_PROPERTY_INPUT_STEM_FORMAT, static_cast<AAX_PropertyValue>(stem));
    p->SetProperty(AAX_PROPERTY_OUTPUT_STEM_FORMAT, static_cast<AAX_PropertyValue>(stem));
    p->SetProperty(AAX_PROPERTY_NATIVE_PLUGIN_ID, static_cast<AAX_PropertyValue>(nativeId));
    p->SetProperty(AAX_PROPERTY_AUDIOSUITE_PLUGIN_ID, static_cast<AAX_PropertyValue>(suiteId));
    c->SetProcessProcedure(proc, p);
    return effect.AddComponent(c);
}

// A channel is skipped when it is processed in place (same pointer); memmove tolerates overlapping
// buffers.
void copyBlock(float* const* in, float* const* out, int channels, std::int32_t n) {
    for (int c = 0; c < channels; ++c)
        if (in[c] != out[c])
            std::memmove(out[c], in[c], sizeof(float) * static_cast<std::size_t>(n));
}

// Appends the word least significant byte first, so 7 becomes the bytes 07 00 00 00.
void putWord(std::vector<std::uint8_t>& bytes, std::uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
}

// The inverse of putWord: it reads from the fourth byte down to the first, so the bytes 07 00 00
// 00 give 7.
std::uint32_t getWord(const char* p) {
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i)
        w = (w << 8) | static_cast<unsigned char>(p[i]);
    return w;
}

}  // namespace

// If adding a component fails, this is reported through AAX_ReportAssertion with the header's line
// constants, but registration goes on. Once a description exists the function returns success.
AAX_Result FakeGain_GetEffectDescriptions(AAX_IHostCollection* collection) {
    if (!collection)
        return kAAXErrorNullObject;
    AAX_IEffectDescription* d = collection->CreateEffectDescription();
    if (!d)
        return kAAXErrorNullObject;
    AAX_Result err =
        describeComponent(*d, AAX_STEM_MONO, AAX_FourCC("FGMN"), AAX_FourCC("FGMA"), &FakeGainParameters::Process<1>);
    if (err != 0)
        AAX_ReportAssertion(fakegain::kSourceName, fakegain::kMonoAddLine, "err == 0");
    err =
        describeComponent(*d, AAX_STEM_STEREO, AAX_FourCC("FGSN"), AAX_FourCC("FGSA"), &FakeGainParameters::Process<2>);
    if (err != 0)
        AAX_ReportAssertion(fakegain::kSourceName, fakegain::kStereoAddLine, "err == 0");
    d->SetCreator(reinterpret_cast<AAX_CreatorProc>(&FakeGainParameters::Create), AAX_PROC_EFFECT_PARAMETERS_CREATOR);
    d->SetCreator(reinterpret_cast<AAX_CreatorProc>(&FakeGainGUI::Create), AAX_PROC_EFFECT_GUI_CREATOR);
    d->SetCategory(AAX_CATEGORY_EFFECT);
    d->SetEffectName("FakeGain");
    AAX_IPropertySet* p = d->CreatePropertyMap();
    p->SetProperty(AAX_PROPERTY_MANUFACTURER_ID, static_cast<AAX_PropertyValue>(AAX_FourCC("TsMk")));
    p->SetProperty(AAX_PROPERTY_PRODUCT_ID, static_cast<AAX_PropertyValue>(AAX_FourCC("FkGn")));
    p->SetProperty(AAX_PROPERTY_CAN_BYPASS, 1);
    p->SetProperty(AAX_PROPERTY_151, 0);
    d->SetEffectProperties(p);
    collection->RegisterEffect("test.maker.aax.FakeGain", d);
    collection->SetManufacturer("Test Maker");
    collection->AddPackage("FakeGain");
    return kAAXSuccess;
}

// ---- Parameters

AAX_CEffectParameters* FakeGainParameters::Create() {
    return new FakeGainParameters();
}

// The parameter list is emptied first, so a repeated init does not add the parameters twice.
// Bypass is routed to port 0, which Process reads as ctx->bypass.
AAX_Result FakeGainParameters::EffectInit() {
    ++initCalls;
    mPackets.Route("effc", 6, this, &FakeGainParameters::SetEffectPointer);

    mParameters.RemoveAll();
    auto* bypass =
        new AAX_CParameter<bool>(kAAXMasterBypassId, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                 AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetStepCount(2);
    bypass->SetKind(AAX_PARAMETER_DISCRETE);
    mParameters.Adopt(bypass);
    mPackets.Route(kAAXMasterBypassId, 0);

    auto* gain = new AAX_CParameter<float>(
        fakegain::kGainId, "Gain", 0.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
        AAX_CPercentDisplayDelegateDecorator<float>(AAX_CNumberDisplayDelegate<float, 2u, 0u>()), true);
    // The default comes from the current atomic (1.0 unless changed earlier), so a state set
    // before init becomes the parameter's default.
    gain->SetNormalizedDefault(gain_.load());
    mParameters.Adopt(gain);

    auto* invert = new AAX_CParameter<bool>(fakegain::kInvertId, "Invert", false, AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
    invert->SetStepCount(2);
    invert->SetNormalizedDefault(invert_.load() ? 1.0 : 0.0);
    mParameters.Adopt(invert);

    // Falls back to 44100 Hz and 120 BPM when the host can't answer; initSampleRate later feeds
    // the rate word of the saved state.
    if (HostController()->QuerySampleRate(&initSampleRate) != kAAXSuccess)
        initSampleRate = 44100.0;
    if (!HostTransport() || HostTransport()->QueryTempo(&initTempo) != kAAXSuccess)
        initTempo = 120.0;
    return kAAXSuccess;
}

AAX_Result FakeGainParameters::Uninitialize() {
    ++uninitCalls;
    return kAAXSuccess;
}

// Fills the effect pointer port with this object, which Process reads through ctx->effect.
AAX_Result FakeGainParameters::SetEffectPointer(AAX_CPacket& packet) {
    packet.SetByteSize(sizeof(FakeGainParameters*));
    *packet.Storage<FakeGainParameters*>() = this;
    return kAAXSuccess;
}

// Every non-null id is recorded before it is handled, so tests see the host's order. Gain takes
// the normalized value as it is, and invert is true above 0.5. Every id is still passed on to the
// base class.
AAX_Result FakeGainParameters::UpdateParameterNormalizedValue(AAX_ParamId id, double value, AAX_UpdateSource source) {
    if (id)
        updates.emplace_back(id);
    if (id && std::strcmp(id, fakegain::kGainId) == 0)
        gain_.store(static_cast<float>(value));
    else if (id && std::strcmp(id, fakegain::kInvertId) == 0)
        invert_.store(value > 0.5);
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
}

// ---- Chunk: header words (7 words, version 15, tempo, rate, format), gain, invert.

std::vector<std::uint8_t> FakeGainParameters::stateBytes() const {
    // The tempo word is always 120, not initTempo. Example: gain 0.5 has the bits 0x3F000000,
    // stored at byte offset 20 as 00 00 00 3F. The whole chunk is 28 bytes.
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

AAX_Result FakeGainParameters::GetNumberOfChunks(std::int32_t* count) const {
    if (!count)
        return kAAXErrorNullObject;
    *count = 1;
    return kAAXSuccess;
}

AAX_Result FakeGainParameters::GetChunkIDFromIndex(std::int32_t, AAX_TypeId* id) const {
    if (!id)
        return kAAXErrorNullObject;
    *id = fakegain::kChunkId;
    return kAAXSuccess;
}

// Other ids go to the base class. With emptyState set, the size is 0 and the cached entry is
// empty, so the following GetChunk returns kAAXErrorChunk. Caching per thread keeps size/get pairs
// on different threads apart.
AAX_Result FakeGainParameters::GetChunkSize(AAX_TypeId id, std::uint32_t* size) {
    if (id != fakegain::kChunkId)
        return AAX_CEffectParameters::GetChunkSize(id, size);
    if (!size)
        return kAAXErrorNullObject;
    std::vector<std::uint8_t> bytes = emptyState ? std::vector<std::uint8_t>() : stateBytes();
    *size = static_cast<std::uint32_t>(bytes.size());
    std::lock_guard<std::mutex> lock(cacheMutex_);
    cache_[std::this_thread::get_id()] = std::move(bytes);
    return kAAXSuccess;
}

// Uses the bytes cached by this thread's GetChunkSize. It fails when nothing is cached, when the
// entry was already used (it is cleared after copying) or when the buffer is too small. On success
// byteCount is set to the real size.
AAX_Result FakeGainParameters::GetChunk(AAX_TypeId id, AAX_SPlugInChunk* chunk) {
    if (id != fakegain::kChunkId)
        return AAX_CEffectParameters::GetChunk(id, chunk);
    if (!chunk)
        return kAAXErrorNullObject;
    std::lock_guard<std::mutex> lock(cacheMutex_);
    std::vector<std::uint8_t>& entry = cache_[std::this_thread::get_id()];
    if (entry.empty())
        return kAAXErrorChunk;
    if (!chunk->data || chunk->byteCount < static_cast<std::int32_t>(entry.size()))
        return kAAXErrorChunk;
    std::memcpy(chunk->data, entry.data(), entry.size());
    chunk->byteCount = static_cast<std::int32_t>(entry.size());
    entry.clear();
    return kAAXSuccess;
}

// Only the length (28), the first word (7) and the marker word at offset 16 are checked; the
// version, tempo and rate words are ignored. Gain is checked before anything is stored, so a
// rejected chunk changes nothing.
AAX_Result FakeGainParameters::SetChunk(AAX_TypeId id, const AAX_SPlugInChunk* chunk) {
    if (id != fakegain::kChunkId)
        return AAX_CEffectParameters::SetChunk(id, chunk);
    if (!chunk || !chunk->data)
        return kAAXErrorNullObject;
    if (chunk->byteCount != 28 || getWord(chunk->data) != 7 || getWord(chunk->data + 16) != 26101977)
        return kAAXErrorInvalidArgument;
    std::uint32_t bits = getWord(chunk->data + 20);
    float g = 0.0f;
    std::memcpy(&g, &bits, 4);
    // The negated range test also rejects NaN, which fails both comparisons.
    if (!(g >= 0.0f && g <= 1.0f))
        return kAAXErrorInvalidArgument;
    gain_.store(g);
    invert_.store(getWord(chunk->data + 24) != 0);
    if (AAX_Parameter* p = mParameters.FindById(fakegain::kGainId))
        p->StoreNormalizedValue(g);
    if (AAX_Parameter* p = mParameters.FindById(fakegain::kInvertId))
        p->StoreNormalizedValue(invert_.load() ? 1.0 : 0.0);
    return kAAXSuccess;
}

// ---- Process

template <int Channels>
void FakeGainParameters::Process(void* const instancesBegin[], const void* instancesEnd) {
    // Handles each instance context in [instancesBegin, instancesEnd). Before the pointer packet
    // has arrived, effect is null: audio passes through and nothing is recorded.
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
        const AAX_MidiStream* midi = ctx->midi->Packets();
        b.midiCount = midi->packetCount;
        // firstMidi and lastMidi are filled only when the block has MIDI; otherwise they keep the
        // Block defaults.
        if (midi->packetCount > 0) {
            b.firstMidi = midi->packets[0];
            b.lastMidi = midi->packets[midi->packetCount - 1];
        }
        if (AAX_IHostTransport* t = self->HostTransport()) {
            t->QueryTempo(&b.tempo);
            t->QueryPlaying(&b.playing);
            t->QueryMeter(&b.meterNumerator, &b.meterDenominator);
            t->QueryTickPosition(&b.ticks);
            t->QueryTicksPerQuarter(&b.ticksPerQuarter);
            t->QueryLoop(&b.looping, &b.loopStart, &b.loopEnd);
        }
        b.bypassed = *ctx->bypass != 0;
        if (b.bypassed) {
            copyBlock(ctx->inputs, ctx->outputs, Channels, n);
        } else {
            // Example: gain 0.5 with invert on multiplies every sample by -0.5.
            const float g = self->gain_.load() * (self->invert_.load() ? -1.0f : 1.0f);
            for (int c = 0; c < Channels; ++c)
                for (std::int32_t i = 0; i < n; ++i)
                    ctx->outputs[c][i] = ctx->inputs[c][i] * g;
        }
        // A negative value (default -1) turns the request off. The value is never reset, so while
        // it is set every block asks again.
        double request = self->requestGainOnProcess.load();
        if (request >= 0.0)
            self->SetParameterNormalizedValue(fakegain::kGainId, request);
        // lastBlock keeps only the latest block; blocks counts the blocks processed with an effect
        // present, bypassed ones included.
        self->lastBlock = b;
        ++self->blocks;
    }
}

// The template is defined in this file, and registration takes the addresses of these two, so both
// are instantiated here.
template void FakeGainParameters::Process<1>(void* const[], const void*);
template void FakeGainParameters::Process<2>(void* const[], const void*);

// ---- GUI

AAX_CEffectGUI* FakeGainGUI::Create() {
    return new FakeGainGUI();
}

// effect is null if the host's object is not a FakeGainParameters. The size request passes height
// then width, the same size GetViewSize reports.
void FakeGainGUI::CreateViewContainer() {
    ++containersCreated;
    effect = dynamic_cast<FakeGainParameters*>(Effect());
    nativeView = EditorView() ? EditorView()->NativeView() : nullptr;
    if (EditorView())
        EditorView()->RequestSize(AAX_Point{fakegain::kViewHeight, fakegain::kViewWidth});
}

// Only the view pointer is cleared; effect stays as it was.
void FakeGainGUI::DeleteViewContainer() {
    ++containersDeleted;
    nativeView = nullptr;
}

AAX_Result FakeGainGUI::GetViewSize(AAX_Point* size) {
    if (!size)
        return kAAXErrorNullObject;
    size->horizontal = fakegain::kViewWidth;
    size->vertical = fakegain::kViewHeight;
    return kAAXSuccess;
}

// Every call is counted, but lastRect changes only for a non-null rectangle.
AAX_Result FakeGainGUI::Draw(AAX_Rect* rect) {
    ++draws;
    if (rect)
        lastRect = *rect;
    return kAAXSuccess;
}

AAX_Result FakeGainGUI::TimerWakeup() {
    ++wakeups;
    return kAAXSuccess;
}
