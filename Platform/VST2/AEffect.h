#pragma once
// The effect record through which a host drives a plug-in in the VST 2
// model, the host's audio-master callback and the numbers both sides use.
// Only what this product uses; the field order and sizes are this model's
// own. The record ends with eleven further entry points (hostUndo ...
// setCustomVariableFloat) that a host may call on a plug-in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using VstInt16 = std::int16_t;
using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

struct AEffect;

// The host's side: every request of a plug-in goes through it. The effect is
// the plug-in's own record; the meaning of index, value, ptr and opt depends
// on the opcode.
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt);

// Audio-master opcodes (requests of the plug-in to its host).
enum AudioMasterOpcodes : VstInt32 {
    audioMasterAutomate = 0,                      // index: parameter, opt: its new value
    audioMasterVersion = 1,                       // answer: the host's model version
    audioMasterWantMidi = 6,                      // value: 1, the plug-in wants MIDI events
    audioMasterGetTime = 7,                       // value: request mask; answer: VstTimeInfo* or 0
    audioMasterProcessEvents = 8,                 // ptr: VstEvents* sent to the host
    audioMasterSizeWindow = 15,                   // index: width, value: height
    audioMasterGetSampleRate = 16,                // answer: the host's sample rate
    audioMasterGetVendorString = 32,              // ptr: buffer of kVstStringBufferSize bytes
    audioMasterGetProductString = 33,             // ptr: buffer of kVstStringBufferSize bytes
    audioMasterCanDo = 37,                        // ptr: the capability text; answer 1 yes, 0 don't know, -1 no
    audioMasterUpdateDisplay = 42,                // the plug-in's parameters or programs changed
    audioMasterBeginEdit = 43,                    // index: parameter about to be edited
    audioMasterEndEdit = 44,                      // index: parameter whose edit ended
    audioMasterZMPrivateRequest = 51,             // private: the library's own request to its maker's hosts
    audioMasterZMUpdateParameterNames = 1234567,  // private: the parameter names changed
};

// Dispatcher opcodes (requests of the host to the plug-in). The ones a host
// sends to prepare audio and to move state and events, then the identity
// queries.
enum AEffectOpcodes : VstInt32 {
    effSetSampleRate = 10,  // opt: the sample rate
    effSetBlockSize = 11,   // value: the largest block the host will send
    effMainsChanged = 12,   // value: 0 processing stops (suspend), 1 it starts again (resume)
    effGetChunk = 23,       // index: 0 whole state, else one program; ptr: void** receiving the data; answer: bytes
    effSetChunk = 24,       // index as effGetChunk; value: bytes; ptr: the data
    effProcessEvents = 25,  // ptr: VstEvents*
    // The identity queries use numbers of this model.
    effGetEffectName = 101,     // ptr: buffer of kVstStringBufferSize bytes
    effGetVendorString = 102,   // ptr: buffer of kVstStringBufferSize bytes
    effGetProductString = 103,  // ptr: buffer of kVstStringBufferSize bytes
    effGetVendorVersion = 104,  // answer: the vendor version
    effCanDo = 105,             // ptr: the capability text; answer 1 yes, 0 don't know, -1 no
    effGetPlugCategory = 106,   // answer: a VstPlugCategory
};

// Bits of AEffect::flags.
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,      // the plug-in has an editor
    effFlagsCanReplacing = 1 << 1,   // processReplacing is supported
    effFlagsProgramChunks = 1 << 2,  // programs and state travel as chunks
};

enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
};

// Names, labels, value displays and vendor and product strings hold at most
// 64 characters plus the terminator; every such buffer has this size.
constexpr std::size_t kVstMaxStringLength = 64;
constexpr std::size_t kVstStringBufferSize = kVstMaxStringLength + 1;

// [any] Copies text (null reads as empty) into a buffer of maxChars + 1 bytes,
// cut to maxChars characters and terminated. A null buffer is ignored.
void vstStrncpy(char* buffer, const char* text, std::size_t maxChars = kVstMaxStringLength);

// [any] The four characters as one big-endian number ("zms1" = 0x7A6D7331).
constexpr VstInt32 vstFourCharCode(const char (&code)[5]) {
    return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24)
                                 | (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16)
                                 | (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8)
                                 | static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// Entry points of the record's tail.
using AEffectActionProc = void (*)(AEffect* effect);
using AEffectGrabsAllKeysProc = bool (*)(AEffect* effect);
using AEffectKeyMaskBitProc = int (*)(AEffect* effect, int key);
using AEffectSubPresetNamesProc = int (*)(AEffect* effect, unsigned int index, std::vector<std::string>& names);
using AEffectSetSubPresetProc = int (*)(AEffect* effect, unsigned int index, unsigned int subPreset);
using AEffectCustomIntProc = int (*)(AEffect* effect, unsigned int variable, int value);
using AEffectCustomFloatProc = int (*)(AEffect* effect, unsigned int variable, float value);

struct AEffect {
    // ---- The record proper.
    void* object;  // the plug-in object behind the record
    void* user;    // free for the host (its wrapper, for instance)
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc processReplacing;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 uniqueID;
    VstInt32 flags;  // VstAEffectFlags
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;

    // ---- The tail: eleven further entry points, each taking the record
    // first. A null entry is one the plug-in does not offer.
    AEffectActionProc hostUndo;                     // 0
    AEffectActionProc hostRedo;                     // 1
    AEffectActionProc openAbout;                    // 2
    AEffectActionProc openHelp;                     // 3
    AEffectActionProc checkForUpdates;              // 4
    AEffectGrabsAllKeysProc grabsAllKeys;           // 5
    AEffectKeyMaskBitProc getVisibleKeyMaskBit;     // 6
    AEffectSubPresetNamesProc getSubPresetNames;    // 7
    AEffectSetSubPresetProc setSubPreset;           // 8
    AEffectCustomIntProc setCustomVariableInt;      // 9
    AEffectCustomFloatProc setCustomVariableFloat;  // 10
};

// The binary layout a host relies on: the record proper (six pointers and
// six 32-bit fields, padded to pointer alignment), then the eleven tail
// entries one pointer apart.
constexpr std::size_t kAEffectRecordBytes =
    (6 * sizeof(void*) + 6 * sizeof(VstInt32) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
constexpr std::size_t kAEffectTailEntries = 11;

static_assert(offsetof(AEffect, hostUndo) == kAEffectRecordBytes + 0 * sizeof(void*));
static_assert(offsetof(AEffect, hostRedo) == kAEffectRecordBytes + 1 * sizeof(void*));
static_assert(offsetof(AEffect, openAbout) == kAEffectRecordBytes + 2 * sizeof(void*));
static_assert(offsetof(AEffect, openHelp) == kAEffectRecordBytes + 3 * sizeof(void*));
static_assert(offsetof(AEffect, checkForUpdates) == kAEffectRecordBytes + 4 * sizeof(void*));
static_assert(offsetof(AEffect, grabsAllKeys) == kAEffectRecordBytes + 5 * sizeof(void*));
static_assert(offsetof(AEffect, getVisibleKeyMaskBit) == kAEffectRecordBytes + 6 * sizeof(void*));
static_assert(offsetof(AEffect, getSubPresetNames) == kAEffectRecordBytes + 7 * sizeof(void*));
static_assert(offsetof(AEffect, setSubPreset) == kAEffectRecordBytes + 8 * sizeof(void*));
static_assert(offsetof(AEffect, setCustomVariableInt) == kAEffectRecordBytes + 9 * sizeof(void*));
static_assert(offsetof(AEffect, setCustomVariableFloat) == kAEffectRecordBytes + 10 * sizeof(void*));
static_assert(sizeof(AEffect) == kAEffectRecordBytes + kAEffectTailEntries * sizeof(void*));
