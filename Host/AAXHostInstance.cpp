/*
 * Hosts one effect instance made from a described collection. create picks the first registered
 * effect and its component for the mono or stereo stem asked for. It wires each declared context
 * field to storage the instance owns in fields_, then calls the parameters creator. process and
 * processBatch hand fields_ to the process procedure, while other threads may deliver packets into
 * per-port buffers and post automation requests that idle applies. State moves from Created to
 * Initialized to Uninitialized, and the destructor closes the editor and uninitialises before
 * releasing the effect.
 */
#include "Host/AAXHostInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

std::unique_ptr<AAXHostInstance> AAXHostInstance::create(const AAXHostCollection& collection, AAXHostLayout layout,
                                                         std::string* error) {
    // Stores the reason when error is given and yields a null instance.
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (collection.effects().empty())
        return fail("the plug-in describes no effect");
    // Only the first registered effect is hosted; later ones are ignored.
    const AAXHostCollection::Effect& effect = collection.effects().front();
    AAX_EStemFormat stem = layout == AAXHostLayout::Mono ? AAX_STEM_MONO : AAX_STEM_STEREO;
    const AAXHostComponentDescriptor* component = effect.descriptor->componentFor(stem);
    if (!component)
        return fail(layout == AAXHostLayout::Mono ? "the plug-in has no mono component"
                                                  : "the plug-in has no stereo component");
    // The stored proc is cast back to the creator signature registered under this id.
    auto creator =
        reinterpret_cast<AAX_EffectParametersCreator>(effect.descriptor->procPtr(AAX_PROC_EFFECT_PARAMETERS_CREATOR));
    if (!creator)
        return fail("the plug-in has no effect-parameters creator");

    std::unique_ptr<AAXHostInstance> instance(new AAXHostInstance());
    instance->descriptor_ = effect.descriptor;
    instance->component_ = component;
    instance->identifier_ = effect.identifier;
    instance->proc_ = component->processProc();
    instance->layout_ = layout;
    instance->channels_ = AAX_StemChannelCount(stem);
    // One Port for each possible context field, indexed by field number, so DeliverPacket reaches
    // a port directly by its field.
    instance->ports_ = std::make_unique<Port[]>(AAX_MAX_CONTEXT_FIELDS);

    // fieldCount is one past the highest declared field; gaps have kind None and are left unset.
    for (AAX_FieldIndex i = 0; i < component->fieldCount(); ++i) {
        const AAXHostField& f = component->field(i);
        switch (f.kind) {
        case AAXHostFieldKind::AudioIn:
            // Audio fields point at the channel-pointer arrays that setBlock refills each block,
            // so the procedure sees the current buffers through an unchanging pointer.
            instance->fields_[i] = instance->inputs_;
            break;
        case AAXHostFieldKind::AudioOut:
            instance->fields_[i] = instance->outputs_;
            break;
        case AAXHostFieldKind::BufferLength:
            instance->fields_[i] = &instance->blockLength_;
            break;
        case AAXHostFieldKind::DataPort:
            instance->ports_[i].size = f.portSize;
            // The procedure reads only the live buffer; packets arrive in pending and are copied
            // across at the start of a block.
            instance->fields_[i] = instance->ports_[i].live;
            if (f.portSize > 0)
                instance->dataPorts_[instance->dataPortCount_++] = static_cast<std::uint8_t>(i);
            break;
        case AAXHostFieldKind::MIDINode:
            instance->fields_[i] = static_cast<AAX_IMidiNode*>(&instance->midi_);
            break;
        case AAXHostFieldKind::None:
            break;
        }
    }

    // If the creator returns null, effect_ stays empty and the destructor of the discarded
    // instance returns early.
    instance->effect_.reset(creator());
    if (!instance->effect_)
        return fail("the plug-in could not create an instance");
    return instance;
}

AAXHostInstance::~AAXHostInstance() {
    if (!effect_)
        return;
    // The editor goes first, so the GUI is released while the effect is still initialised.
    closeEditor();
    if (state() == State::Initialized)
        uninitialize();
    effect_.reset();
}

AAX_Result AAXHostInstance::initialize() {
    if (state() != State::Created)
        return kAAXErrorRefused;
    // The state becomes Initialized even when InitializeWithHost fails, so uninitialize and the
    // destructor still call Uninitialize.
    AAX_Result result = effect_->InitializeWithHost(this);
    state_.store(State::Initialized, std::memory_order_release);
    AAX_Result packets = effect_->DeliverPackets();
    // An initialisation error takes precedence over the result of delivering packets produced
    // during initialisation.
    return result != kAAXSuccess ? result : packets;
}

AAX_Result AAXHostInstance::uninitialize() {
    if (state() != State::Initialized)
        return kAAXErrorRefused;
    closeEditor();
    // The state changes before the effect's Uninitialize, so a block that starts after this point
    // silences its outputs instead of running the procedure.
    state_.store(State::Uninitialized, std::memory_order_release);
    return effect_->Uninitialize();
}

// ---- HostController

AAX_Result AAXHostInstance::QuerySampleRate(double* sampleRate) const {
    if (!sampleRate)
        return kAAXErrorNullObject;
    if (!sampleRateAvailable_)
        return kAAXErrorNotAvailable;
    *sampleRate = sampleRate_;
    return kAAXSuccess;
}

AAX_Result AAXHostInstance::DeliverPacket(AAX_FieldIndex field, const void* data, std::uint32_t byteSize) {
    if (!data && byteSize > 0)
        return kAAXErrorNullObject;
    // Checking through the component maps an out-of-range index to the empty field, so it is
    // refused before ports_ is indexed.
    if (component_->field(field).kind != AAXHostFieldKind::DataPort)
        return kAAXErrorInvalidField;
    Port& port = ports_[field];
    if (byteSize > port.size)
        return kAAXErrorInvalidArgument;
    // Take the waiting slot unless the block's thread is copying it out.
    for (;;) {
        // The writer yields while the block thread copies out or another writer holds the slot;
        // from kIdle or kReady it claims kWriting, so an untaken packet is replaced by the newer
        // one.
        int expected = port.state.load(std::memory_order_acquire);
        if (expected == Port::kReading || expected == Port::kWriting) {
            std::this_thread::yield();
            continue;
        }
        if (port.state.compare_exchange_weak(expected, Port::kWriting, std::memory_order_acq_rel))
            break;
    }
    if (byteSize > 0)
        std::memcpy(port.pending, data, byteSize);
    // A zero-byte packet is accepted and clears the live buffer when taken.
    port.pendingSize = byteSize;
    // The release store publishes pending and pendingSize to the block thread's acquire exchange.
    port.state.store(Port::kReady, std::memory_order_release);
    return kAAXSuccess;
}

AAX_Result AAXHostInstance::RequestValue(AAX_ParamId id, double normalizedValue) {
    if (!id)
        return kAAXErrorNullObject;
    // A full queue or an id over the queue's length limit gives kAAXErrorRefused; accepted values
    // reach the effect on the next idle.
    return requests_.post(AAXHostAutomationQueue::Kind::Set, id, normalizedValue) ? kAAXSuccess : kAAXErrorRefused;
}

AAX_Result AAXHostInstance::RequestTouch(AAX_ParamId id) {
    if (!id)
        return kAAXErrorNullObject;
    return requests_.post(AAXHostAutomationQueue::Kind::Touch, id, 0.0) ? kAAXSuccess : kAAXErrorRefused;
}

AAX_Result AAXHostInstance::RequestRelease(AAX_ParamId id) {
    if (!id)
        return kAAXErrorNullObject;
    return requests_.post(AAXHostAutomationQueue::Kind::Release, id, 0.0) ? kAAXSuccess : kAAXErrorRefused;
}

// ---- Parameters

std::vector<AAXHostParameter> AAXHostInstance::parameters() const {
    std::vector<AAXHostParameter> list;
    std::int32_t count = 0;
    // A failed count gives an empty list, a failed id lookup skips that index, and failed later
    // queries leave the defaults in place.
    if (effect_->ParameterCount(&count) != kAAXSuccess)
        return list;
    for (std::int32_t i = 0; i < count; ++i) {
        AAXHostParameter p;
        if (effect_->ParameterIdAt(i, &p.id) != kAAXSuccess)
            continue;
        const char* id = p.id.c_str();
        effect_->ParameterName(id, &p.name);
        effect_->ParameterValue(id, &p.value);
        effect_->ParameterDefault(id, &p.defaultValue);
        effect_->ParameterSteps(id, &p.steps);
        effect_->ParameterKind(id, &p.type);
        effect_->ParameterIsAutomatable(id, &p.automatable);
        effect_->ParameterText(id, &p.text);
        // Exactly two steps marks the parameter as a switch.
        p.isSwitch = p.steps == 2;
        list.push_back(std::move(p));
    }
    return list;
}

std::string AAXHostInstance::masterBypassId() const {
    std::string id;
    if (effect_->MasterBypassId(&id) != kAAXSuccess)
        id.clear();
    return id;
}

bool AAXHostInstance::findParameter(std::string_view idOrName, std::string* id) const {
    std::int32_t count = 0;
    if (idOrName.empty() || effect_->ParameterCount(&count) != kAAXSuccess)
        return false;
    std::string candidate;
    // Ids are matched in a full first pass before any names, so an exact id wins over another
    // parameter whose name equals it.
    for (std::int32_t i = 0; i < count; ++i) {
        if (effect_->ParameterIdAt(i, &candidate) == kAAXSuccess && candidate == idOrName) {
            if (id)
                *id = candidate;
            return true;
        }
    }
    std::string name;
    for (std::int32_t i = 0; i < count; ++i) {
        if (effect_->ParameterIdAt(i, &candidate) != kAAXSuccess)
            continue;
        if (effect_->ParameterName(candidate.c_str(), &name) == kAAXSuccess && name == idOrName) {
            if (id)
                *id = candidate;
            return true;
        }
    }
    return false;
}

AAX_Result AAXHostInstance::setParameter(const std::string& id, double normalized) {
    // Rejects NaN, infinities and values outside 0 to 1 before reaching the plug-in.
    if (!std::isfinite(normalized) || normalized < 0.0 || normalized > 1.0)
        return kAAXErrorInvalidArgument;
    AAX_Result result = effect_->UpdateParameterNormalizedValue(id.c_str(), normalized, AAX_UPDATE_SOURCE_HOST);
    AAX_Result packets = effect_->DeliverPackets();
    return result != kAAXSuccess ? result : packets;
}

AAX_Result AAXHostInstance::setBypass(bool bypassed) {
    std::string id = masterBypassId();
    if (id.empty())
        return kAAXErrorUnknownParameter;
    // Bypass drives the master bypass parameter to 1.0 or 0.0; without one the result is
    // kAAXErrorUnknownParameter.
    return setParameter(id, bypassed ? 1.0 : 0.0);
}

AAX_Result AAXHostInstance::parameterValue(const std::string& id, double* normalized) const {
    return effect_->ParameterValue(id.c_str(), normalized);
}

void AAXHostInstance::idle() {
    AAXHostAutomationQueue::Request request;
    bool changed = false;
    // Drains every queued request in posting order, including any posted while draining.
    while (requests_.take(&request)) {
        switch (request.kind) {
        case AAXHostAutomationQueue::Kind::Set:
            // Applied as plug-in-sourced updates, unlike setParameter's host-sourced ones.
            if (effect_->UpdateParameterNormalizedValue(request.id.c_str(), request.value, AAX_UPDATE_SOURCE_PLUGIN)
                == kAAXSuccess)
                changed = true;
            break;
        case AAXHostAutomationQueue::Kind::Touch:
            // Touch and release are only recorded for takeGestures; they do not reach the effect.
            gestures_.push_back(Gesture{true, request.id});
            break;
        case AAXHostAutomationQueue::Kind::Release:
            gestures_.push_back(Gesture{false, request.id});
            break;
        }
    }
    // Packets are delivered once for the whole drain, and only if some update succeeded.
    if (changed)
        effect_->DeliverPackets();
    if (gui_)
        gui_->TimerWakeup();
}

std::vector<AAXHostInstance::Gesture> AAXHostInstance::takeGestures() {
    std::vector<Gesture> out;
    // Swapping hands over the list and leaves gestures_ empty.
    out.swap(gestures_);
    return out;
}

// ---- Chunks

AAX_Result AAXHostInstance::firstChunkId(AAX_TypeId* id) const {
    if (!id)
        return kAAXErrorNullObject;
    std::int32_t count = 0;
    AAX_Result result = effect_->GetNumberOfChunks(&count);
    if (result != kAAXSuccess)
        return result;
    // Only the first chunk is used; a plug-in with no chunks gives kAAXErrorUnknownChunk.
    if (count < 1)
        return kAAXErrorUnknownChunk;
    return effect_->GetChunkIDFromIndex(0, id);
}

AAX_Result AAXHostInstance::getChunk(std::vector<std::uint8_t>* bytes, AAX_TypeId* idOut) {
    if (!bytes)
        return kAAXErrorNullObject;
    AAX_TypeId id = 0;
    AAX_Result result = firstChunkId(&id);
    if (result != kAAXSuccess)
        return result;
    std::uint32_t size = 0;
    result = effect_->GetChunkSize(id, &size);
    if (result != kAAXSuccess)
        return result;
    // Oversized chunks are refused before a buffer of that size is allocated.
    if (size > kMaxChunkBytes)
        return kAAXErrorInvalidArgument;
    if (size == 0) {
        // Nothing to fetch: the plug-in's state is empty.
        bytes->clear();
        if (idOut)
            *idOut = id;
        return kAAXSuccess;
    }
    std::vector<std::uint8_t> buffer(size);
    AAX_SPlugInChunk record;
    record.chunkId = id;
    // byteCount tells the plug-in the buffer size and comes back as the bytes written; e.g. size
    // 100 with 60 written leaves a 60-byte result.
    record.byteCount = static_cast<std::int32_t>(size);
    record.data = reinterpret_cast<char*>(buffer.data());
    result = effect_->GetChunk(id, &record);
    if (result != kAAXSuccess)
        return result;
    if (record.byteCount < 0 || static_cast<std::uint32_t>(record.byteCount) > size)
        return kAAXErrorInvalidArgument;
    buffer.resize(static_cast<std::size_t>(record.byteCount));
    *bytes = std::move(buffer);
    if (idOut)
        *idOut = id;
    return kAAXSuccess;
}

AAX_Result AAXHostInstance::setChunk(const std::vector<std::uint8_t>& bytes) {
    // The same limit as getChunk, which also keeps the size within the int32 byteCount.
    if (bytes.size() > kMaxChunkBytes)
        return kAAXErrorInvalidArgument;
    AAX_TypeId id = 0;
    AAX_Result result = firstChunkId(&id);
    if (result != kAAXSuccess)
        return result;
    // The copy gives the plug-in a writable buffer, since the record's data pointer is non-const
    // and bytes is const.
    std::vector<std::uint8_t> copy(bytes);
    AAX_SPlugInChunk record;
    record.chunkId = id;
    record.byteCount = static_cast<std::int32_t>(copy.size());
    record.data = reinterpret_cast<char*>(copy.data());
    return effect_->SetChunk(id, &record);
}

// ---- Blocks

void AAXHostInstance::setBlock(const float* const* inputs, float* const* outputs, std::int32_t frames) {
    for (int c = 0; c < channels_; ++c) {
        // Null arrays give null channel pointers; only the first channels_ entries are set.
        inputs_[c] = inputs ? const_cast<float*>(inputs[c]) : nullptr;
        outputs_[c] = outputs ? outputs[c] : nullptr;
    }
    // A negative frame count becomes zero, which silenceOutputs treats as nothing to clear.
    blockLength_ = frames < 0 ? 0 : frames;
    // Waiting packets move into the live buffers before the procedure runs, so a block sees a
    // whole packet.
    deliverPackets();
}

void AAXHostInstance::deliverPackets() {
    for (std::size_t k = 0; k < dataPortCount_; ++k) {
        Port& port = ports_[dataPorts_[k]];
        // A plain load first: the exchange (a locked instruction) only when
        // a packet is waiting.
        if (port.state.load(std::memory_order_relaxed) != Port::kReady)
            continue;
        int expected = Port::kReady;
        if (!port.state.compare_exchange_strong(expected, Port::kReading, std::memory_order_acq_rel))
            continue;  // nothing waiting, or still being written: next block
        // Zeroes the rest of the live buffer so a shorter packet leaves no older bytes; e.g.
        // pendingSize 8 clears from byte 8 on.
        std::memcpy(port.live, port.pending, port.pendingSize);
        std::memset(port.live + port.pendingSize, 0, AAX_MAX_DATA_PORT_SIZE - port.pendingSize);
        // Returning to kIdle lets the next DeliverPacket claim the slot without waiting.
        port.state.store(Port::kIdle, std::memory_order_release);
    }
}

void AAXHostInstance::silenceOutputs() {
    for (int c = 0; c < channels_; ++c)
        if (outputs_[c] && blockLength_ > 0)
            std::memset(outputs_[c], 0, sizeof(float) * static_cast<std::size_t>(blockLength_));
}

void AAXHostInstance::process(const float* const* inputs, float* const* outputs, std::int32_t frames) {
    setBlock(inputs, outputs, frames);
    // A batch of one, without the batch's grouping by procedure.
    if (state() == State::Uninitialized) {
        // An uninitialised instance outputs silence instead of running the procedure.
        silenceOutputs();
    } else if (proc_) {
        // The procedure receives an array of context pointers; here it holds only this instance's
        // fields_.
        void* batch[1] = {fields_};
        proc_(batch, batch + 1);
        // The procedure may have uninitialised the instance meanwhile.
        if (state() == State::Uninitialized)
            silenceOutputs();
    }
    // midi_ is cleared after every block, whether or not the procedure ran.
    midi_.clear();
}

void AAXHostInstance::processBatch(AAXHostInstance* const* instances, std::size_t count) {
    // Up to 64 contexts go into one call; more instances sharing a procedure are split over
    // further calls.
    constexpr std::size_t kBatch = 64;
    void* batch[kBatch];
    auto runnable = [](const AAXHostInstance* instance) {
        return instance && instance->state() != State::Uninitialized && instance->proc_;
    };
    // For each procedure, only its first runnable instance in the list starts a group, which
    // gathers every later instance with that procedure in list order.
    for (std::size_t i = 0; i < count; ++i) {
        if (!runnable(instances[i]))
            continue;
        AAX_ProcessProcedure proc = instances[i]->proc_;
        bool seen = false;
        // Example: procedures A, B, A: i = 0 runs A for instances 0 and 2, i = 1 runs B, and i = 2
        // finds A earlier and skips.
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = runnable(instances[j]) && instances[j]->proc_ == proc;
        if (seen)
            continue;
        std::size_t filled = 0;
        for (std::size_t k = i; k < count; ++k) {
            if (!runnable(instances[k]) || instances[k]->proc_ != proc)
                continue;
            batch[filled++] = instances[k]->fields_;
            if (filled == kBatch) {
                proc(batch, batch + filled);
                filled = 0;
            }
        }
        if (filled > 0)
            proc(batch, batch + filled);
    }
    // A final pass over all non-null instances silences those uninitialised before or during the
    // batch and clears MIDI.
    for (std::size_t i = 0; i < count; ++i) {
        AAXHostInstance* instance = instances[i];
        if (!instance)
            continue;
        if (instance->state() == State::Uninitialized)
            instance->silenceOutputs();
        instance->midi_.clear();
    }
}

// ---- Editor

AAX_Result AAXHostInstance::openEditor() {
    // An editor that is already open is kept, and the call succeeds.
    if (gui_)
        return kAAXSuccess;
    if (state() != State::Initialized)
        return kAAXErrorRefused;
    auto creator = reinterpret_cast<AAX_EffectGUICreator>(descriptor_->procPtr(AAX_PROC_EFFECT_GUI_CREATOR));
    if (!creator)
        return kAAXErrorNullObject;
    std::unique_ptr<AAX_CEffectGUI> gui(creator());
    if (!gui)
        return kAAXErrorNullObject;
    AAX_Result result = gui->InitializeWithHost(this, effect_.get());
    // On failure the new GUI is destroyed here and gui_ stays null.
    if (result != kAAXSuccess)
        return result;
    gui_ = std::move(gui);
    // The editor is kept in gui_ even if attaching the view fails.
    return gui_->SetEditorView(&viewContainer_);
}

AAX_Result AAXHostInstance::closeEditor() {
    if (!gui_)
        return kAAXSuccess;
    // The view is detached before Uninitialize, and gui_ is reset whatever Uninitialize returns.
    gui_->SetEditorView(nullptr);
    AAX_Result result = gui_->Uninitialize();
    gui_.reset();
    return result;
}
