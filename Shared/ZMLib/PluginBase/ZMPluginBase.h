#pragma once
// The library's plug-in base between the VST 2 model's AudioEffectX and a
// product's plug-in object: it finds out which host it runs under, asks the
// host for display updates and (optionally) for a parameter-name update on a
// private request, sends MIDI to the host behind a gate, and declares the
// library's own operations on presets, banks and notifications with
// defaults that do nothing.
//
// Threads: construction, destruction and the host requests on the main
// thread, except that MIDI goes out on the thread that sends it.
#include "Platform/VST2/AudioEffectX.h"

#include <atomic>
#include <vector>

class ZMChunk;
class ZMPresetDescription;
class ZMSystemInfo;
class AEffEditor;
struct VstEvents;

// Notifications a plug-in object may receive; the library defines no values.
enum ZM_Notify_Event : int {};

// Host vendors told apart by evaluateVendor.
enum ZMHostVendor : int {
    kZMHostOther = 0,
    kZMHostOwn = 1,  // "Orvane Audio": the maker's own hosts
    kZMHostNativeInstruments = 2,
    kZMHostFXpansion = 3,
    kZMHostAtomix = 4,
    kZMHostSteinberg = 5,
    kZMHostPresonus = 6,
    kZMHostAbleton = 7,
};

class ZMPluginBase : public AudioEffectX {
public:
    // [main] Builds the AudioEffectX base with the callback and the counts,
    // clears the members, keeps the parameter-names flag, detects the host
    // vendor, then opens the MIDI-out gate.
    ZMPluginBase(audioMasterCallback audioMaster, int numPrograms, int numParams, bool parameterNames);
    ~ZMPluginBase() override;

    // [main] Asks the host for its vendor and product strings and stores the
    // value of the first matching row (case-sensitive): "Orvane Audio" 1; a
    // string containing "native-instruments" or equal to "Native Instruments"
    // 2; "FXpansion" 3; "Atomix Productions" 4; "Steinberg" 5; "Presonus" 6;
    // "Ableton" 7; anything else 0. The product string is not used.
    void evaluateVendor();
    // [any] The vendor row for a vendor string (null reads as empty).
    static int vendorFromString(const char* vendor);

    // [main] audioMasterUpdateDisplay; true when the host answered non-zero,
    // false without a callback.
    bool updateDisplay() override;

    // Sends MIDI events to the host (audioMasterProcessEvents) while the
    // MIDI-out gate is 0 and a callback exists; the host's answer, else 0.
    // Thread that sends the events.
    VstIntPtr ZM_sendVstEventsToHost(VstEvents* events);

    // [main] Do nothing.
    void initMidiOutDeviceList();
    void recallMidiOutDev(ZMChunk& chunk);

    // ---- The library's operations, with their defaults.
    // [main]
    virtual void backupSnapIso() {}
    virtual void restoreSnapIso() {}
    virtual void rescanBankManager() {}
    virtual void load(ZMChunk& chunk, int version, bool quiet, bool fromHost, bool fromMidi, bool keep);
    virtual int loadWithFadeInOut(ZMChunk& chunk, int version);
    virtual void save(ZMChunk& chunk, int version, ZMPresetDescription* description);
    virtual int getCurrentFolderAndPath(int& folder, int& path);
    virtual void getMetaDependencies(int index, std::vector<int>& dependencies);
    // With the parameter-names flag set and a callback, sends the private
    // request audioMasterZMUpdateParameterNames (its answer is ignored);
    // otherwise nothing.
    virtual void updateParameterNames();
    virtual int ZM_notify(ZM_Notify_Event event);
    virtual ZMSystemInfo* getSysInfo() { return nullptr; }

    // [any]
    int getHostVendor() const { return hostVendor; }

    AEffEditor* hostEditor;  // the editor as a host wrapper reaches it; null until set
    float midiOutGate;       // MIDI goes to the host only while this is 0
    bool parameterNames;     // the parameter-names flag (the product passes false)
    int hostVendor;          // ZMHostVendor, fixed at construction
    // Knob overlays are drawn only while this points to a value other than 1;
    // nothing sets it, so they stay hidden unless an owner does.
    float* knobOverlaySwitch = nullptr;
    // Waveform views draw nothing while drawLock is not 0 (nothing in the
    // library sets it) and hold drawingFlag at 1 while they draw; both may be
    // read from another thread.
    std::atomic<int> drawLock{0};
    std::atomic<int> drawingFlag{0};
};
