#pragma once
// The real-time side of the host wrapper: the context record the host fills
// for every call and the process procedures of the mono and the stereo
// component. For each context of a batch a procedure hands the block's MIDI
// to the plug-in (at most 256 events), then either copies input to output
// (master bypass on) or runs the plug-in's processReplacing. A context whose
// wrapper address has not arrived yet passes its input to its output and the
// batch goes on. A mono instance hands the plug-in its one input as left and
// right and a private buffer as right output, so that it sounds exactly
// like the left channel of a stereo instance.
//
// The procedures take no lock and allocate nothing, except that the mono
// instance's private buffer grows once for a block longer than any before.
#include "Platform/AAX/AAX_MidiNode.h"
#include "Platform/AAX/AAX_Types.h"

#include <cstdint>

class ZODIRWrapperParameters;

// Every field is pointer-sized; field i is the i-th member.
struct ZODIRWrapper_Alg_Context {
    std::int32_t* mBypass;                    // 0: master bypass data port (non-zero: bypassed)
    float* const* mInputs;                    // 1: input channels
    float* const* mOutputs;                   // 2: output channels
    std::int32_t* mBufferLength;              // 3: samples in the block
    AAX_IMidiNode* mMidi;                     // 4: the block's MIDI packets
    void* mUnused;                            // 5
    ZODIRWrapperParameters* const* mWrapper;  // 6: wrapper address data port ("effc")
};

constexpr AAX_FieldIndex kZODIRBypassField = 0;
constexpr AAX_FieldIndex kZODIRInputField = 1;
constexpr AAX_FieldIndex kZODIROutputField = 2;
constexpr AAX_FieldIndex kZODIRBufferLengthField = 3;
constexpr AAX_FieldIndex kZODIRMidiField = 4;
constexpr AAX_FieldIndex kZODIRWrapperField = 6;
constexpr std::uint32_t kZODIRBypassPortBytes = 4;
constexpr std::uint32_t kZODIRWrapperPortBytes = 8;

// The procedures of the mono (<1, 1>) and the stereo (<2, 2>) component.
// Real-time thread.
template <int kInputs, int kOutputs>
void ZODIRWrapper_ProcessFunction(void* const instancesBegin[], const void* instancesEnd);

extern template void ZODIRWrapper_ProcessFunction<1, 1>(void* const[], const void*);
extern template void ZODIRWrapper_ProcessFunction<2, 2>(void* const[], const void*);
