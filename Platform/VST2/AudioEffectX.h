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
    // [main]
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override;

    // Serves effProcessEvents and the identity queries (buffers of
    // kVstStringBufferSize bytes; a null buffer answers 0), then what
    // AudioEffect serves. Thread of the request.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // [audio] Events of the coming block; 0 here.
    virtual VstInt32 processEvents(VstEvents* events);
    // [main] False here, nothing written.
    virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* properties);
    // [main] The name of a program by index; false here.
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text);
    // [main] Tell the host that an edit of the parameter begins or ends
    // (audioMasterBeginEdit / audioMasterEndEdit); true when it answered
    // non-zero.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
    // [main] Identity; buffers of kVstStringBufferSize bytes. False and an
    // empty text here.
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    // [main] 0 here.
    virtual VstInt32 getVendorVersion();
    // [main] 1 yes, -1 no, 0 don't know (here always).
    virtual VstInt32 canDo(const char* text);
    // [main] kPlugCategUnknown here.
    virtual VstInt32 getPlugCategory();
    // [main] Asks the host to refresh its view of parameters and programs
    // (audioMasterUpdateDisplay); true when it answered non-zero.
    virtual bool updateDisplay();
    // [main] Offline processing notice; 0 here.
    virtual VstInt32 offlineNotify(VstAudioFile* files, VstInt32 numFiles, bool start);

    // ---- Requests to the host; each answers 0 / false / null without a callback.
    // [audio] The host's time information for the fields in mask; null when the
    // host has none.
    VstTimeInfo* getTimeInfo(VstInt32 mask) {
        return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, mask));
    }
    // [main] Tells the host that the plug-in wants MIDI events
    // (audioMasterWantMidi with the filter as value).
    void wantEvents(VstInt32 filter = 1);
    // Sends MIDI events to the host; true when it answered non-zero.
    // Thread of the events.
    bool sendVstEventsToHost(VstEvents* events);
    // [main] The host's vendor and product strings into buffers of
    // kVstStringBufferSize bytes (always terminated; empty when the host gives
    // none); true when the host answered non-zero.
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);
    // [main] 1 yes, -1 no, 0 don't know.
    VstInt32 canHostDo(const char* text);
    // [main] Asks the host to resize the editor window; true when it did.
    bool sizeWindow(VstInt32 width, VstInt32 height);

private:
    bool hostString(VstInt32 opcode, char* text);
};
