/*
 * Implements the plug-in base. The constructor fills the AEffect record with static forwarders,
 * and each forwarder finds the AudioEffect through the record's object field and calls the
 * matching virtual. Host opcodes reach dispatcher that way; it checks the ranges of value and ptr,
 * then calls the virtual for setting rate, block size, power state or chunk. processReplacing
 * passes audio straight through. The other virtuals answer 0, false or an empty text. The
 * destructor closes and deletes the editor last set through setEditor.
 */
#include "Platform/VST2/AudioEffect.h"

#include "Platform/VST2/AEffEditor.h"

#include <cstring>

namespace {

// A null record gives null, so each forwarder answers 0 or false instead of dereferencing it.
AudioEffect* objectOf(AEffect* e) {
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMasterArg, VstInt32 numProgramsArg, VstInt32 numParamsArg)
    : audioMaster(audioMasterArg),
      numPrograms(numProgramsArg),
      numParams(numParamsArg) {
    // Clearing first leaves every entry not assigned below at zero or null, among them flags,
    // uniqueID and the four tail entries that have forwarders but are never set here.
    std::memset(&cEffect, 0, sizeof cEffect);
    // Every forwarder depends on this pointer. The record is a member and copying is deleted, so
    // the pointer stays valid for the object's life.
    cEffect.object = this;
    cEffect.dispatcher = &AudioEffect::dispatchEffectClass;
    cEffect.processReplacing = &AudioEffect::processClassReplacing;
    cEffect.setParameter = &AudioEffect::setParameterClass;
    cEffect.getParameter = &AudioEffect::getParameterClass;
    cEffect.numPrograms = numProgramsArg;
    cEffect.numParams = numParamsArg;
    // These are defaults until setNumInputs or setNumOutputs change them; processReplacing loops
    // over these counts.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 1;
    cEffect.hostUndo = &AudioEffect::hostUndoClass;
    cEffect.hostRedo = &AudioEffect::hostRedoClass;
    cEffect.openAbout = &AudioEffect::openClassAbout;
    cEffect.openHelp = &AudioEffect::openClassHelp;
    cEffect.checkForUpdates = &AudioEffect::checkForUpdatesClass;
    cEffect.grabsAllKeys = &AudioEffect::grabsAllKeysClass;
    cEffect.getVisibleKeyMaskBit = &AudioEffect::getVisibleKeyMaskBitClass;
}

AudioEffect::~AudioEffect() {
    // An open editor is closed before it is deleted, and the pointer is cleared afterwards.
    if (editor) {
        if (editor->isOpen())
            editor->close();
        delete editor;
        editor = nullptr;
    }
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        // value is VstIntPtr, so it is checked to lie in 1..0x7FFFFFFF before it is narrowed. For
        // example, 0 or 0x100000000 is ignored and the block size keeps its old value, but 0 is
        // still returned.
        if (value > 0 && value <= 0x7FFFFFFF)
            setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        // Any non-zero value resumes.
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effGetChunk:
        if (!ptr)
            return 0;
        // A non-zero index asks for one program rather than the whole state. The answer is the
        // byte size, and *ptr receives the plug-in's block.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // value is the byte size. It must fit a non-negative VstInt32; 0 passes through.
        if (!ptr || value < 0 || value > 0x7FFFFFFF)
            return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

// Output c gets input c. An output with no input at that index, or with a null input, is cleared.
// For example, with 1 input and 2 outputs, output 0 is copied and output 1 is zeroed. Null outputs
// are skipped.
void AudioEffect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (!outputs || sampleFrames <= 0)
        return;
    // The conversion is made only after the positive check, so n * sizeof(float) is an unsigned
    // byte count.
    const auto n = static_cast<std::size_t>(sampleFrames);
    for (VstInt32 c = 0; c < cEffect.numOutputs; ++c) {
        float* out = outputs[c];
        if (!out)
            continue;
        const float* in = (inputs && c < cEffect.numInputs) ? inputs[c] : nullptr;
        if (in) {
            // An in-place buffer already holds the samples. memmove also copies correctly when the
            // buffers overlap.
            if (in != out)
                std::memmove(out, in, n * sizeof(float));
        } else {
            std::memset(out, 0, n * sizeof(float));
        }
    }
}

void AudioEffect::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {
    (void)inputs;
    (void)outputs;
    (void)sampleFrames;
}

int AudioEffect::getVisibleKeyMaskBit(int key) {
    (void)key;
    return 0;
}

int AudioEffect::getSubPresetNames(unsigned int index, std::vector<std::string>& names) {
    (void)index;
    (void)names;
    return 0;
}

int AudioEffect::setSubPreset(unsigned int index, unsigned int subPreset) {
    (void)index;
    (void)subPreset;
    return 0;
}

int AudioEffect::setCustomVariableInt(unsigned int variable, int value) {
    (void)variable;
    (void)value;
    return 0;
}

int AudioEffect::setCustomVariableFloat(unsigned int variable, float value) {
    (void)variable;
    (void)value;
    return 0;
}

void AudioEffect::setParameter(VstInt32 index, float value) {
    (void)index;
    (void)value;
}

float AudioEffect::getParameter(VstInt32 index) {
    (void)index;
    return 0.0f;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    // The host hears of the change only after the plug-in has applied it. Without a callback, only
    // setParameter happens.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setProgramName(char* name) {
    (void)name;
}

void AudioEffect::getProgramName(char* name) {
    if (name)
        *name = '\0';
}

void AudioEffect::getParameterLabel(VstInt32 index, char* label) {
    (void)index;
    if (label)
        *label = '\0';
}

void AudioEffect::getParameterDisplay(VstInt32 index, char* text) {
    (void)index;
    if (text)
        *text = '\0';
}

void AudioEffect::getParameterName(VstInt32 index, char* text) {
    (void)index;
    if (text)
        *text = '\0';
}

// Clearing *data together with the size 0 makes the dispatcher report that there is no chunk.
VstInt32 AudioEffect::getChunk(void** data, bool isPreset) {
    (void)isPreset;
    if (data)
        *data = nullptr;
    return 0;
}

VstInt32 AudioEffect::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
    (void)data;
    (void)byteSize;
    (void)isPreset;
    return 0;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    // The flag follows the pointer, so clearing the editor also clears effFlagsHasEditor.
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

VstInt32 AudioEffect::getMasterVersion() {
    return static_cast<VstInt32>(callHost(audioMasterVersion));
}

// flag may hold several bits. For example, flags 0b101 with flag 0b001 and state false gives
// 0b100.
void AudioEffect::setFlag(VstInt32 flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                           float opt) {
    AudioEffect* effect = objectOf(e);
    // dispatcher is virtual, so an override such as AudioEffectX's receives every host opcode
    // through this path.
    return effect ? effect->dispatcher(opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (AudioEffect* effect = objectOf(e))
        effect->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value) {
    if (AudioEffect* effect = objectOf(e))
        effect->setParameter(index, value);
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index) {
    AudioEffect* effect = objectOf(e);
    return effect ? effect->getParameter(index) : 0.0f;
}

void AudioEffect::hostUndoClass(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->hostUndo();
}

void AudioEffect::hostRedoClass(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->hostRedo();
}

void AudioEffect::openClassAbout(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->openAbout();
}

void AudioEffect::openClassHelp(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->openHelp();
}

void AudioEffect::checkForUpdatesClass(AEffect* e) {
    if (AudioEffect* effect = objectOf(e))
        effect->checkForUpdates();
}

bool AudioEffect::grabsAllKeysClass(AEffect* e) {
    AudioEffect* effect = objectOf(e);
    return effect ? effect->grabsAllKeys() : false;
}

int AudioEffect::getVisibleKeyMaskBitClass(AEffect* e, int key) {
    AudioEffect* effect = objectOf(e);
    return effect ? effect->getVisibleKeyMaskBit(key) : 0;
}

int AudioEffect::getSubPresetNames(AEffect* e, unsigned int index, std::vector<std::string>& names) {
    AudioEffect* effect = objectOf(e);
    return effect ? effect->getSubPresetNames(index, names) : 0;
}

int AudioEffect::setSubPreset(AEffect* e, unsigned int index, unsigned int subPreset) {
    AudioEffect* effect = objectOf(e);
    return effect ? effect->setSubPreset(index, subPreset) : 0;
}

int AudioEffect::setCustomVariableInt(AEffect* e, unsigned int variable, int value) {
    AudioEffect* effect = objectOf(e);
    return effect ? effect->setCustomVariableInt(variable, value) : 0;
}

int AudioEffect::setCustomVariableFloat(AEffect* e, unsigned int variable, float value) {
    AudioEffect* effect = objectOf(e);
    return effect ? effect->setCustomVariableFloat(variable, value) : 0;
}
