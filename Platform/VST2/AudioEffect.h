#pragma once
// Base of a plug-in object in the VST 2 model. It owns the plug-in's AEffect
// record, whose entry points forward to the virtual operations below, keeps
// the host's audio-master callback, sample rate, block size, program and
// parameter counts, and owns the editor.
//
// Beyond the plain model it offers eleven further operations (hostUndo ...
// setCustomVariableFloat) with defaults; the record's tail points at static
// forwarders for the first seven, while the last four stay null.
//
// Threads: construction, destruction and the dispatcher's state and
// identity requests on the host's main thread; processReplacing and the
// event requests on the host's audio thread.
#include "Platform/VST2/AEffect.h"

#include <string>
#include <vector>

class AEffEditor;

class AudioEffect {
public:
    // [main] Clears the whole record, then fills it: the forwarders, the
    // counts, one input and one output, flags 0. Sample rate 44100, block size
    // 1024, program 0, no editor. A null callback makes every host request
    // answer 0.
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    // [main] Closes an open editor and deletes it.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Serves effSetSampleRate, effSetBlockSize, effMainsChanged (value 0
    // suspend, else resume), effGetChunk and effSetChunk; 0 for anything
    // else. Thread of the request (main thread for these).
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // [main] Nothing here.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    // [main] Store the value.
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }
    // [audio] Copies each input channel to the output of the same index
    // (outputs beyond the inputs are cleared); null buffers are skipped.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames);
    // [audio] Nothing here.
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);

    // ---- The further operations, reached through the record's tail.
    // [main]
    virtual void hostUndo() {}
    virtual void hostRedo() {}
    virtual void openAbout() {}
    virtual void openHelp() {}
    virtual void checkForUpdates() {}
    // [main] Whether the editor wants every key stroke; false here.
    virtual bool grabsAllKeys() { return false; }
    // [main] 0 here.
    virtual int getVisibleKeyMaskBit(int key);
    // [main] 0 here, names untouched.
    virtual int getSubPresetNames(unsigned int index, std::vector<std::string>& names);
    // [main] 0 here.
    virtual int setSubPreset(unsigned int index, unsigned int subPreset);
    virtual int setCustomVariableInt(unsigned int variable, int value);
    virtual int setCustomVariableFloat(unsigned int variable, float value);

    // ---- Parameters, programs and state.
    // [main] Host automation and the editor. Nothing here.
    virtual void setParameter(VstInt32 index, float value);
    // [any] 0 here.
    virtual float getParameter(VstInt32 index);
    // [main] setParameter, then tells the host (audioMasterAutomate).
    virtual void setParameterAutomated(VstInt32 index, float value);
    // [main] The current program number.
    virtual VstInt32 getProgram() { return curProgram; }
    // [main] Makes program the current one.
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    // [main] Nothing here.
    virtual void setProgramName(char* name);
    // [main] Write an empty text into a non-null buffer of kVstStringBufferSize
    // bytes here.
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(VstInt32 index, char* label);
    virtual void getParameterDisplay(VstInt32 index, char* text);
    virtual void getParameterName(VstInt32 index, char* text);
    // [main] The state (isPreset false) or one program as a block owned by the
    // plug-in; its size in bytes, 0 here.
    virtual VstInt32 getChunk(void** data, bool isPreset = false);
    // [main] Takes a state or program block; 0 here (refused).
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false);

    // [any] The plug-in's record.
    virtual AEffect* getAeffect() { return &cEffect; }

    // ---- Set-up of the record (main thread, normally in a constructor).
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    // Makes the editor the plug-in's own (owned; null: none) and sets or
    // clears the has-editor flag. A previous editor is not deleted.
    void setEditor(AEffEditor* newEditor);

    // [any]
    AEffEditor* getEditor() const { return editor; }
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }
    VstInt32 getNumPrograms() const { return numPrograms; }
    VstInt32 getNumParams() const { return numParams; }
    audioMasterCallback getAudioMaster() const { return audioMaster; }

    // [main] The host's model version (audioMasterVersion); 0 without a
    // callback.
    VstInt32 getMasterVersion();

    // ---- Forwarders the record points at; each finds the plug-in through
    // the record's object and does nothing (answers 0) without one. Thread
    // of the host's call.
    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                         float opt);
    static void processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static float getParameterClass(AEffect* e, VstInt32 index);
    static void hostUndoClass(AEffect* e);
    static void hostRedoClass(AEffect* e);
    static void openClassAbout(AEffect* e);
    static void openClassHelp(AEffect* e);
    static void checkForUpdatesClass(AEffect* e);
    static bool grabsAllKeysClass(AEffect* e);
    static int getVisibleKeyMaskBitClass(AEffect* e, int key);
    // Forwarders of the last four tail operations; the record leaves their
    // entries null.
    static int getSubPresetNames(AEffect* e, unsigned int index, std::vector<std::string>& names);
    static int setSubPreset(AEffect* e, unsigned int index, unsigned int subPreset);
    static int setCustomVariableInt(AEffect* e, unsigned int variable, int value);
    static int setCustomVariableFloat(AEffect* e, unsigned int variable, float value);

protected:
    // Sends a request to the host; 0 without a callback. Thread of the request.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
    }
    void setFlag(VstInt32 flag, bool state);

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    AEffect cEffect;
};
