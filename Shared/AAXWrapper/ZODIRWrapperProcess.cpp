/*
 * Runs the host's real-time batches. ZODIRWrapper_ProcessFunction walks the array of context
 * pointers. A context with no wrapper address copies input to output; any other context goes to
 * the wrapper's processContext. processContext empties the plug-in's outgoing MIDI list, sends the
 * host's MIDI through deliverHostMidi, then either bypasses or runs processReplacing. The mono
 * form sends its right output into a buffer that fitMonoRight keeps large enough.
 */
#include "Shared/AAXWrapper/ZODIRWrapperProcess.h"

#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

// The host addresses context members by field index, so each member must sit at the index its
// constant names; a reordered struct fails to build here rather than misbehaving at run time.
static_assert(AAX_FieldIndexOf(offsetof(ZODIRWrapper_Alg_Context, mBypass)) == kZODIRBypassField);
static_assert(AAX_FieldIndexOf(offsetof(ZODIRWrapper_Alg_Context, mInputs)) == kZODIRInputField);
static_assert(AAX_FieldIndexOf(offsetof(ZODIRWrapper_Alg_Context, mOutputs)) == kZODIROutputField);
static_assert(AAX_FieldIndexOf(offsetof(ZODIRWrapper_Alg_Context, mBufferLength)) == kZODIRBufferLengthField);
static_assert(AAX_FieldIndexOf(offsetof(ZODIRWrapper_Alg_Context, mMidi)) == kZODIRMidiField);
static_assert(AAX_FieldIndexOf(offsetof(ZODIRWrapper_Alg_Context, mWrapper)) == kZODIRWrapperField);
static_assert(sizeof(ZODIRWrapperParameters*) <= kZODIRWrapperPortBytes);

namespace {

// Null buffers, zero or negative lengths and in-place buffers (input already is output) are
// skipped; memmove also copies correctly if the two ranges overlap.
void copyChannel(const float* in, float* out, std::int32_t frames) {
    if (in && out && in != out && frames > 0)
        std::memmove(out, in, sizeof(float) * static_cast<std::size_t>(frames));
}

// Input to output, channel by channel.
template <int kChannels>
void passThrough(const ZODIRWrapper_Alg_Context& context, std::int32_t frames) {
    if (!context.mInputs || !context.mOutputs)
        return;
    for (int c = 0; c < kChannels; ++c)
        copyChannel(context.mInputs[c], context.mOutputs[c], frames);
}

}  // namespace

template <int kInputs, int kOutputs>
void ZODIRWrapper_ProcessFunction(void* const instancesBegin[], const void* instancesEnd) {
    static_assert(kInputs == kOutputs && (kInputs == 1 || kInputs == 2), "mono or stereo only");
    if (!instancesBegin)
        return;
    for (void* const* it = instancesBegin; it != instancesEnd; ++it) {
        const auto* context = static_cast<const ZODIRWrapper_Alg_Context*>(*it);
        if (!context)
            continue;
        // A missing length pointer or a negative length counts as 0 frames, so later steps never
        // see a negative count.
        const std::int32_t frames = context->mBufferLength ? std::max<std::int32_t>(0, *context->mBufferLength) : 0;
        // mWrapper points at the data port holding the address sent in the "effc" packet; a null
        // port and a null address both mean no wrapper yet.
        ZODIRWrapperParameters* wrapper = context->mWrapper ? *context->mWrapper : nullptr;
        if (!wrapper) {
            // Not initialised yet: this instance passes its input through,
            // and the batch goes on with the next.
            passThrough<kInputs>(*context, frames);
            continue;
        }
        wrapper->processContext<kInputs>(*context, frames);
    }
}

void ZODIRWrapperParameters::deliverHostMidi(const ZODIRWrapper_Alg_Context& context) {
    ZODIRWrapperEventBlock& block = mEventBlocks[0];
    const AAX_MidiStream* stream = context.mMidi ? context.mMidi->Packets() : nullptr;
    if (!stream || !stream->packets || stream->packetCount == 0)
        return;
    // Packets past the block's capacity are dropped; the timestamp is capped at the largest
    // VstInt32 so a huge unsigned value cannot turn negative.
    for (std::uint32_t i = 0; i < stream->packetCount && block.count < block.capacity; ++i) {
        const AAX_MidiPacket& packet = stream->packets[i];
        VstMidiEvent& event = block.first[block.count++];
        event.deltaFrames = static_cast<VstInt32>(std::min<std::uint32_t>(packet.timestamp, 0x7FFFFFFF));
        event.midiData[0] = static_cast<char>(packet.data[0]);
        event.midiData[1] = static_cast<char>(packet.data[1]);
        event.midiData[2] = static_cast<char>(packet.data[2]);
    }
    const std::uint32_t stored = block.count;
    block.events->numEvents = static_cast<VstInt32>(stored);
    // The count is cleared once numEvents holds it, so the next block refills from the first
    // record.
    block.count = 0;
    if (stored > 0)
        dispatch(effProcessEvents, 0, 0, block.events, 0.0f);
}

bool ZODIRWrapperParameters::fitMonoRight(std::int32_t frames) {
    const auto needed = static_cast<std::size_t>(frames);
    // Example: capacity 1024 and a 2048-frame block grow the buffer to exactly 2048; a later
    // 1500-frame block reuses it.
    if (needed <= mMonoRightCapacity)
        return true;
    // A block longer than any before: the one growth the real-time side makes.
    std::unique_ptr<float[]> grown(new (std::nothrow) float[needed]);
    // The nothrow allocation reports failure as null instead of throwing; the old buffer and
    // capacity stay, and the caller passes audio through.
    if (!grown)
        return false;
    mMonoRight = std::move(grown);
    mMonoRightCapacity = needed;
    return true;
}

template <int kChannels>
void ZODIRWrapperParameters::processContext(const ZODIRWrapper_Alg_Context& context, std::int32_t frames) {
    // What the plug-in sends during this block starts a fresh list.
    mPluginMidi->count = 0;
    mPluginMidi->events->numEvents = 0;
    // MIDI first: it reaches the plug-in also while bypassed.
    if (mAEffect)
        deliverHostMidi(context);

    // MIDI has already gone out, so missing buffers or an empty block skip only the audio.
    if (!context.mInputs || !context.mOutputs || frames == 0)
        return;
    const bool bypassed = context.mBypass && *context.mBypass != 0;
    if (bypassed || !mAEffect || !mAEffect->processReplacing) {
        passThrough<kChannels>(context, frames);
        return;
    }
    if constexpr (kChannels == 2) {
        float* inputs[2] = {context.mInputs[0], context.mInputs[1]};
        float* outputs[2] = {context.mOutputs[0], context.mOutputs[1]};
        mAEffect->processReplacing(mAEffect, inputs, outputs, frames);
    } else {
        if (!fitMonoRight(frames)) {
            passThrough<1>(context, frames);
            return;
        }
        // The one input feeds both plug-in inputs; the right output lands in the private buffer
        // and never reaches the host.
        float* inputs[2] = {context.mInputs[0], context.mInputs[0]};
        float* outputs[2] = {context.mOutputs[0], mMonoRight.get()};
        mAEffect->processReplacing(mAEffect, inputs, outputs, frames);
    }
}

// Defines the two procedures that the header declares extern, so other files link against these
// instances.
template void ZODIRWrapper_ProcessFunction<1, 1>(void* const[], const void*);
template void ZODIRWrapper_ProcessFunction<2, 2>(void* const[], const void*);
