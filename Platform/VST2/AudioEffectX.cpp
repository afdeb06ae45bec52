/*
 * Extends the plug-in base with event and identity opcodes. Opcodes it does not handle fall back
 * to AudioEffect::dispatcher. Requests to the host go through callHost, and a non-zero answer
 * becomes true. The identity defaults write an empty text and report false, so the host receives
 * 0. hostString readies a caller's buffer so that it stays terminated whatever the host writes.
 */
#include "Platform/VST2/AudioEffectX.h"

#include "Platform/VST2/VstEvents.h"
#include "Platform/VST2/VstParameterProperties.h"
#include "Platform/VST2/VstTimeInfo.h"

#include <cstring>

AudioEffectX::AudioEffectX(audioMasterCallback audioMasterArg, VstInt32 numProgramsArg, VstInt32 numParamsArg)
    : AudioEffect(audioMasterArg, numProgramsArg, numParamsArg) {}

AudioEffectX::~AudioEffectX() = default;

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effProcessEvents:
        // A null list answers 0 without calling processEvents.
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effGetEffectName:
        // ptr is tested first, so getEffectName never receives null. The answer is 1 only when the
        // override returns true.
        return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return ptr ? canDo(static_cast<const char*>(ptr)) : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    default:
        // Opcodes not handled above still reach the base, so sample rate, block size, power state
        // and chunks keep working.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstInt32 AudioEffectX::processEvents(VstEvents* events) {
    (void)events;
    return 0;
}

bool AudioEffectX::getParameterProperties(VstInt32 index, VstParameterProperties* properties) {
    (void)index;
    (void)properties;
    return false;
}

bool AudioEffectX::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
    (void)category;
    (void)index;
    (void)text;
    return false;
}

bool AudioEffectX::beginEdit(VstInt32 index) {
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index) {
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::getEffectName(char* name) {
    // Returning false makes the dispatcher answer 0 even though the buffer now holds an empty
    // text.
    vstStrncpy(name, "");
    return false;
}

bool AudioEffectX::getVendorString(char* text) {
    vstStrncpy(text, "");
    return false;
}

bool AudioEffectX::getProductString(char* text) {
    vstStrncpy(text, "");
    return false;
}

VstInt32 AudioEffectX::getVendorVersion() {
    return 0;
}

VstInt32 AudioEffectX::canDo(const char* text) {
    (void)text;
    return 0;
}

VstInt32 AudioEffectX::getPlugCategory() {
    return kPlugCategUnknown;
}

bool AudioEffectX::updateDisplay() {
    return callHost(audioMasterUpdateDisplay) != 0;
}

VstInt32 AudioEffectX::offlineNotify(VstAudioFile* files, VstInt32 numFiles, bool start) {
    (void)files;
    (void)numFiles;
    (void)start;
    return 0;
}

void AudioEffectX::wantEvents(VstInt32 filter) {
    callHost(audioMasterWantMidi, 0, filter);
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    return callHost(audioMasterProcessEvents, 0, 0, events) != 0;
}

bool AudioEffectX::getHostVendorString(char* text) {
    return hostString(audioMasterGetVendorString, text);
}

bool AudioEffectX::getHostProductString(char* text) {
    return hostString(audioMasterGetProductString, text);
}

VstInt32 AudioEffectX::canHostDo(const char* text) {
    // The host callback takes a non-const pointer, hence the cast.
    return static_cast<VstInt32>(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

// The caller's buffer must hold kVstStringBufferSize bytes. Without it, a null buffer gives false
// and no request is sent.
bool AudioEffectX::hostString(VstInt32 opcode, char* text) {
    if (!text)
        return false;
    // Clearing first means a host that writes nothing leaves an empty text.
    std::memset(text, 0, kVstStringBufferSize);
    const bool answered = callHost(opcode, 0, 0, text) != 0;
    // The terminator is forced here even when the host wrote past it, so a longer answer is cut at
    // kVstMaxStringLength. The return value reflects only the host's answer.
    text[kVstMaxStringLength] = '\0';
    return answered;
}
