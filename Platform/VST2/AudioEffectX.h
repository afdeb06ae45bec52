#pragma once
// The extended plug-in base of the VST 2 model: events, parameter
// properties, identity queries, and the requests to the host that the
// product makes (time information, MIDI out, host strings and capabilities,
// edits, display updates, window size).
#include "Platform/VST2/AudioEffect.h"

struct VstEvents;
struct VstTimeInfo;
struct VstParameterProperties;
struct VstAudioFile;

class AudioEffectX : public AudioEffect {
public:
    // Main thread.
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override;

    // Serves effProcessEvents and the identity queries (buffers of
    // kVstStringBufferSize bytes; a null buffer answers 0), then what
    // AudioEffect serves. Thread of the request.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Events of the coming block; 0 here. Audio thread.
    virtual VstInt32 processEvents(VstEvents* events);
    // False here, nothing written. Main thread.
    virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* properties);
    // The name of a program by index; false here. Main thread.
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text);
    // Tell the host that an edit of the parameter begins or ends
    // (audioMasterBeginEdit / audioMasterEndEdit); true when it answered
    // non-zero. Main thread.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
    // Identity; buffers of kVstStringBufferSize bytes. False and an empty
    // text here. Main thread.
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    // 0 here. Main thread.
    virtual VstInt32 getVendorVersion();
    // 1 yes, -1 no, 0 don't know (here always). Main thread.
    virtual VstInt32 canDo(const char* text);
    // kPlugCategUnknown here. Main thread.
    virtual VstInt32 getPlugCategory();
    // Asks the host to refresh its view of parameters and programs
    // (audioMasterUpdateDisplay); true when it answered non-zero. Main thread.
    virtual bool updateDisplay();
    // Offline processing notice; 0 here. Main thread.
    virtual VstInt32 offlineNotify(VstAudioFile* files, VstInt32 numFiles, bool start);

    // ---- Requests to the host; each answers 0 / false / null without a
    // callback.
    // The host's time information for the fields in mask; null when the
    // host has none. Audio thread.
    VstTimeInfo* getTimeInfo(VstInt32 mask);
    // Tells the host that the plug-in wants MIDI events (audioMasterWantMidi
    // with the filter as value). Main thread.
    void wantEvents(VstInt32 filter = 1);
    // Sends MIDI events to the host; true when it answered non-zero.
    // Thread of the events.
    bool sendVstEventsToHost(VstEvents* events);
    // The host's vendor and product strings into buffers of
    // kVstStringBufferSize bytes (always terminated; empty when the host
    // gives none); true when the host answered non-zero. Main thread.
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);
    // 1 yes, -1 no, 0 don't know. Main thread.
    VstInt32 canHostDo(const char* text);
    // Asks the host to resize the editor window; true when it did. Main thread.
    bool sizeWindow(VstInt32 width, VstInt32 height);

private:
    bool hostString(VstInt32 opcode, char* text);
};
