#pragma once
// The plug-in object: one per instance, built by the host wrapper in a
// 32-byte aligned block. It owns everything an instance has (system
// information, engine, editor, the learned MIDI lists, the work buffers and
// the host chunk) and answers the host's identity queries.
//
// Its members appear in the order the constructor fills them; the members
// brought by the MIDI input, the preset banks, the program list and the undo
// list take their places where the comments below say. Destruction runs in
// reverse, except that the editor goes first: its destructor stops its timer
// and clears views the system information holds.
//
// Threads: construction and destruction on the host's main thread, before
// the first and after the last audio block. Afterwards the audio thread and
// the main thread share the object; the in-process, lock and
// lists-being-edited flags are atomics. A main-thread operation that
// replaces or resizes what a block reads runs under the lock-flag handshake
// (lockAudio). Parameter changes from the main thread reach the mixers
// through their post operations and the internal clock through a request
// that the next block applies; on the audio thread (inside processReplacing)
// they act at once. Everything else is written as whole values by one thread
// and read by the other at its next block or step.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"
#include "Shared/ZMLib/Midi/ZMMidiRemoteManager.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/Preferences/ZMContentFolder.h"
#include "Shared/ZMLib/Presets/ZMChunkBankManager.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMMidiQueue.h"
#include "Stepcairn/Plugin/UniClient/UndoManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZMUniClientEditor;
struct VstEvents;
struct VstParameterProperties;

// Test seam: sees the block loop from inside. Every call comes on the audio
// thread, inside processReplacing.
class ZMUniClientProbe {
public:
    virtual ~ZMUniClientProbe() = default;
    // Between raising the in-process flag and reading the lock flag.
    virtual void handshake() {}
    // A piece in the work buffers, just before the engine processes it.
    virtual void piece(const float* left, const float* right, int samples) {
        (void)left;
        (void)right;
        (void)samples;
    }
    // An event taken out of the queue, just before it is applied.
    virtual void event(const ZMEvent& event) { (void)event; }
    // The pending MIDI program slot at the moment it is loaded.
    virtual void slotLoad(int slot) { (void)slot; }
};

// Test seam in place of the state chunk's loader and writer: while one is
// set, the plug-in object's state-chunk seams (loadProgramSlotState,
// saveStateForProgramSlot, loadDeferredState, and the preset files' and
// program changes' loadState and saveState) call it instead. Calls come on
// the thread of the load or save: the audio thread for MIDI program slots,
// the main thread for the editor's timer, preset files and programs.
class ZMUniClientStateHook {
public:
    virtual ~ZMUniClientStateHook() = default;
    // Stands for load(chunk, fromHost, quiet, fromMidi); answers as it does
    // (1 loaded, 0 refused).
    virtual int load(ZMChunk& chunk, bool fromHost, bool quiet, bool fromMidi) = 0;
    // Stands for save(chunk, hostForm); true when the chunk holds the state.
    virtual bool save(ZMChunk& chunk, bool hostForm) = 0;
};

// The product's identity.
constexpr const char* kZMProductName = "Stepcairn";
constexpr const char* kZMVendorName = kZMMakerName;
constexpr VstInt32 kZMVendorVersion = 1040;
constexpr VstInt32 kZMUniqueID = vstFourCharCode("zms1");

class ZMUniClient : public ZMPluginBase, public ZMEngineOwner, public ZMAligned {
public:
    static constexpr int kNumParams = 116;
    static constexpr int kNumPrograms = 128;
    static constexpr int kBypassParameter = 1;
    static constexpr int kMixParameter = 2;
    static constexpr int kFirstLaneLevel = 10;  // parameters 10 to 15: the lane levels
    static constexpr int kLastLaneLevel = 15;
    static constexpr int kInitialBlockSize = 1024;
    static constexpr int kWorkSamples = 512;    // work buffer length before the first block size
    static constexpr int kNumLearnLists = 128;  // note and controller lists
    static constexpr int kLockLooks = 500;      // 1 ms looks of the lock handshake
    static constexpr int kFirstRandomiser = 3;  // parameters 3 to 9: the randomise triggers
    static constexpr int kLastRandomiser = 9;
    static constexpr int kFirstMotionStart = 16;  // parameters 16 to 115: user-slot motion starts
    static constexpr int kMaxEditTag = 9999;      // edit tags above this are not host parameters
    static constexpr VstInt32 kTimeInfoMask = 7682;
    static constexpr int kNoEvent = 1000000;        // distance of the next event when none is queued
    static constexpr double kMinHostTempo = 45.0;   // host tempos from here ...
    static constexpr double kMaxHostTempo = 500.0;  // ... to below here are followed

    // [main] The host wrapper passes its callback, 0 and false; the bool
    // becomes the parameter-names flag. Must be built in a 32-byte aligned
    // block, which new-expressions on this class provide.
    ZMUniClient(audioMasterCallback audioMaster, int unused, bool parameterNames);
    // [main] Closes and deletes the editor first, then releases the rest in
    // reverse order of construction.
    ~ZMUniClient() override;

    // ---- Identity.
    // [main] Buffers of kVstStringBufferSize bytes.
    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    VstInt32 getVendorVersion() override;
    // [main] 1 for "receiveVstEvents", "receiveVstMidiEvent", "plugAsSend" and
    // "supportsViewDpiScaling"; -1 for "LiveWithoutToolbar", "sendVstEvents"
    // and "sendVstTimeInfo"; 0 for anything else (and null).
    VstInt32 canDo(const char* text) override;
    VstInt32 getPlugCategory() override;

    // ---- Editor-related host operations.
    // [main] Shows the editor's about box while its window is open.
    void openAbout() override;
    // Opens the manual through the editor.
    void openHelp() override;
    // Nothing to check.
    void checkForUpdates() override;
    // True while a text-entry control of the editor has the keyboard focus.
    bool grabsAllKeys() override;

    // ---- Audio block processing.
    // [audio] Processes one host block: two input channels (the right one may
    // be null) and two output channels, in place or into separate buffers.
    // Follows the host's tempo and transport or the internal clock, passes the
    // stretch before position 0 dry, applies due events and a pending program
    // slot, and cuts the block into pieces at every event; each piece goes
    // through the engine and the main mixer. A block that finds the lock flag
    // set passes its input dry. Runs with flush-to-zero set.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    // [main] Under the handshake: stores the rate; a rate from 11050 to 196000
    // Hz also becomes the system information's rate (others leave its rates
    // alone). Then the step length, every tempo client's onSRATEChange and the
    // step buffers follow. When the audio thread cannot be held off, nothing
    // changes.
    void setSampleRate(float rate) override;
    // [main] Under the handshake: stores the block size; then each of the two
    // work buffers and the engine's workLeft and workRight is reallocated
    // (cleared) for n samples when its capacity is below n, else its size
    // becomes n. Sizes below 1 are ignored, and so is the call when the audio
    // thread cannot be held off. When a buffer cannot be allocated the block
    // size becomes what every buffer holds.
    void setBlockSize(VstInt32 n) override;
    // [main] Under the handshake: every registered buffer of the memory manager
    // is cleared or filled with its fill value.
    void suspend() override;
    // [main] Tells the host that MIDI events are wanted, then, under the
    // handshake, fits the four block buffers to the current block size.
    void resume() override;
    // [audio] Applies one due event (data bytes brought into 0 to 127; codes
    // other than 200 to 206 are ignored): learned notes, controllers and
    // channel pressure set their parameters, a learn target takes the next
    // note, controller or pressure, the play-remote note starts and stops the
    // internal clock, notes shifted by the octave offset and program changes
    // select program slots, pitch bend sets the system information's bend.
    void processEvent(ZMEvent* event);
    // [audio, main] The main thread under the handshake. The tempo change: the
    // tempo with its derived values, the step length, every tempo client's
    // onBPMChange, then the step buffers, in that order.
    void changeTempo(double bpm);

    // ---- MIDI input, learn and program slots.
    // [audio] Queues the list's MIDI events (at most kVstMaxEvents) at their
    // sample offsets, in time order; data bytes are brought into 0 to 127. Note
    // off for 0x8n and 0x9n with velocity 0, all notes off for controller 123
    // on channel 1; controllers, program changes and channel pressure are
    // dropped while the learned lists are being edited, program changes also
    // while they are switched off; other messages are dropped. Answers 1.
    VstInt32 processEvents(VstEvents* events) override;
    // [audio] Selects program slot slot. While the store key is held, a slot of
    // 0 to 127 goes to the editor's timer to be stored into. Otherwise a slot
    // of 0 to 127 holding a state is loaded, when program changes are on: at
    // once within a running sequence (marking the restart at the next step when
    // the load falls inside a run), or, with RetrigManualClock on the internal
    // clock, after the lanes have faded out; while a save reads the state, the
    // load waits for the first block (or piece) after it. With the load its
    // name becomes the program name (see applySlotProgramName). The held slot
    // note becomes slot in every case.
    void loadMIDIRemote(int slot);
    // [main] Removes the parameter from the learned lists (its first occurrence
    // from the first note list holding it and from the pressure list, every
    // occurrence from the controller lists) while the audio thread is held off.
    // False, with no list changed, when the audio thread did not leave its
    // block in time.
    bool clearRemote(unsigned int parameter);
    // [main] Makes the name of the program slot a MIDI load selected the
    // program name; the audio thread hands the slot over, so that the name is
    // only ever written here. The editor's timer calls it every tick; readers
    // of the program name call it first.
    void applySlotProgramName();
    // [main, handshake] While no block runs. Test seam in place of the state
    // chunk's loader and writer for the program-slot loads and stores, the
    // editor's deferred load, preset files and program changes (null: the real
    // ones).
    void setStateHook(ZMUniClientStateHook* hook) { stateHook = hook; }

    // ---- State chunk: the whole instance as one chunk. The host form also
    // carries the program list and the MIDI options; the file form (preset
    // files, undo snapshots, program slots) carries one word 0 in their place.
    static constexpr int kClientVersion = 15;
    static constexpr int kEngineMagic = 554534;
    static constexpr int kMidiMapVersion = 100;
    static constexpr int kProgramNameSize = 128;  // bytes of the program name, terminator included
    using ZMPluginBase::load;
    using ZMPluginBase::save;
    // [main] Writes the host form into the host chunk and hands out its block,
    // which stays valid until the next getChunk or the object's end; answers
    // its size in bytes, 0 (data null) when it could not be written. The bool
    // is ignored.
    VstInt32 getChunk(void** data, bool isPreset) override;
    // [main] Loads the host's bytes as a host restore, reading nothing beyond
    // byteSize: 1 when the state was loaded; 0 for null data, a size below one
    // word, a refused state or an exception while loading (the previous state
    // then stays). The bool is ignored.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    // [main] Writes the state into chunk in both passes (tempo and sample rate
    // of the system information in its header). While it reads, stateReading
    // holds program-slot loads on the audio thread back; one already applying
    // is waited for first (kLockLooks looks, each a lock sleep). False when the
    // block could not be allocated or that wait gave up.
    bool save(ZMChunk& chunk, bool hostForm);
    // [main] One pass of the writer, counting or writing as the chunk's
    // count-only flag says.
    void saveToChunk(ZMChunk& chunk, bool hostForm);
    // Reads a state: fromHost for a host restore (host sync and octave
    // offset apply only then, and the controller map also under
    // CCRecallLock), quiet for no message boxes, fromMidi for a program-slot
    // load (header, engine section and mix settings only; no buffer refill).
    // The whole chunk is read and checked before anything changes: 1 when it
    // was applied; 0 when it was refused (bad header, client version 7 or
    // less, wrong engine magic with "Wrong Preset Format!" unless quiet, a
    // refused section, a count or text running past the end) or, off the
    // audio thread, when blocks could not be held off; the state then stays
    // as it was. Values are brought into range: mix mode 0 to 6, octave
    // offset 0 to 7 (2 when not finite), current program 0 to 127. The
    // audio thread for program slots (no handshake, allocates nothing unless
    // the tempo mode lengthens the steps); otherwise the main thread, under
    // the lock-flag handshake.
    int load(ZMChunk& chunk, bool fromHost, bool quiet, bool fromMidi);
    // [main] Appends the controller map: version 100, the play-remote note, the
    // (controller, parameter) pairs, -2, the (note, parameter) pairs, -2.
    void exportMidiCCMap(ZMChunk& chunk);
    // [main] Reads a controller map at the cursor and replaces the learned note
    // and controller lists and the play-remote note with it; the pressure list
    // is emptied. A map version above 100 reads nothing further and changes
    // nothing (1). 0, with nothing changed, when the map runs past the end or
    // blocks could not be held off.
    int importMidiCCMap(ZMChunk& chunk);

    // ---- Host parameters (indices 0 to 115; others are ignored, read 0.0 and are named "unused").
    // [audio, main] The audio thread for MIDI-learned values. A new instance
    // reads what it plays: Mix, the lane levels and the motion starts as their
    // mixers and slots are built (Mix and lane levels 1.0), everything else
    // 0.0. Acts on the main mixer, the internal clock, the randomisers, the
    // lane mixers or a user slot, then stores the value (brought into 0 to 1;
    // NaN is ignored).
    void setParameter(VstInt32 index, float value) override;
    // [any] The stored value.
    float getParameter(VstInt32 index) override;
    // [main] Buffers of kVstStringBufferSize bytes.
    void getParameterName(VstInt32 index, char* text) override;

    // ---- What the engine reads and writes (ZMEngineOwner): loadCounter,
    // AutoSoloUser and MIDIIgnoresTempo read relaxed; the lane mixes are the
    // host parameters from kFirstLaneLevel.
    int loadCount() override;
    bool autoSoloUser() override;
    bool midiIgnoresTempo() override;
    void setLaneMix(int lane, float mix) override;
    float getLaneMix(int lane) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    // [main] The stored value formatted with "%f".
    void getParameterDisplay(VstInt32 index, char* text) override;
    // [main] Switch flag for 0, 1 and 3 to 9, the name as label; false above
    // 115.
    bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) override;
    // [main] Tags above 9999 answer true without asking the host; others ask it
    // (audioMasterBeginEdit / audioMasterEndEdit).
    bool beginEdit(VstInt32 index) override;
    bool endEdit(VstInt32 index) override;
    // [audio, main] The audio thread for program-slot loads. After a load: the
    // stored values of Bypass, Mix, the lane levels and the user slots' motion
    // starts become the values in force (the main mixer's bypass and mix, the
    // lane mixers' mixes, each slot's start value read whole; a stored Bypass
    // already on the right side of 0.5 stays), and the host is asked to read
    // them again (updateDisplay), not as an edit: no begin or end edit, no
    // automation. On the audio thread the values are stored atomically and the
    // request is left to publishPendingParameters on the main thread; nothing
    // calls the host.
    void syncParametersToState();
    // [main] Sends the host the display update an audio-thread load left
    // pending, once. The editor's timer and idle call it.
    void publishPendingParameters();

    // Sizes the engine's step buffers for the system information's current
    // step length (the engine's onBPMChange). Thread of the tempo or
    // sample-rate change.
    void updateStepLength();
    // [any] Applies a tempo mode to the engine
    // (ZMGridwarpEngine::setTempoMode), which re-sizes buffers the audio thread
    // reads: from the main thread under the lock-flag handshake, false (nothing
    // changed) when the audio thread could not be held off; inside a block at
    // once. The editor's tempo control and its undo and redo come through here.
    bool setTempoMode(float mode);

    // ---- Handshake that keeps the audio thread out of the object while the main thread replaces what it reads.
    // [main] Raises the lock flag and waits, in 1 ms sleeps and at most
    // kLockLooks looks, for the in-process flag to clear. True when the audio
    // thread is out (the lock stays until the matching unlockAudio); false when
    // the wait gave up, with the lock flag cleared again. While the lock is
    // held, further lockAudio calls answer true at once and need their own
    // unlockAudio.
    bool lockAudio();
    // [main]
    void unlockAudio();
    // [audio] At the start of a block: raises the in-process flag, then reads
    // the lock flag; when the lock is set it clears the in-process flag again
    // and answers false (skip the block).
    bool beginAudioProcess();
    // [audio] At every way out of a block begun with true.
    void endAudioProcess();
    // [main] Holds the audio thread off for a scope.
    class AudioLock {
    public:
        explicit AudioLock(ZMUniClient& client) : client(client), held(client.lockAudio()) {}
        ~AudioLock() {
            if (held)
                client.unlockAudio();
        }
        AudioLock(const AudioLock&) = delete;
        AudioLock& operator=(const AudioLock&) = delete;
        bool isHeld() const { return held; }

    private:
        ZMUniClient& client;
        bool held;
    };
    // [main, handshake] While no block runs. Test seams. The sleep between two
    // looks of lockAudio (null: 1 ms of real time), a hook called each time
    // lockAudio raises the lock flag (null: none), and the probe that sees the
    // block loop (null: none).
    using LockSleep = void (*)(void* context);
    void setLockSleep(LockSleep sleep, void* context);
    using LockHook = void (*)(void* context);
    void setLockHook(LockHook hook, void* context);
    void setProbe(ZMUniClientProbe* probe) { audioProbe = probe; }

    // ---- Preset files, preset banks and host programs (ZMUniClientPresets.cpp).
    // [main]
    static constexpr const char* kPresetExtension = "zmS";
    static constexpr const char* kPresetTypeName = "Stepcairn Preset";
    static constexpr const char* kMapExtension = "zmm";
    static constexpr const char* kMapTypeName = "Stepcairn CC Map";
    static constexpr int kPresetMinClientVersion = 3;  // bank entries of older states are skipped
    // Capacity of the path buffers of choosePresetDir and getPresetDir.
    static constexpr std::size_t kPresetPathSize = 1024;

    // [main] Loads a preset file; with a null path asks for one with the open
    // dialog first (a cancel or the answer "EMPTY" loads nothing and gives 1).
    // The file must hold an accepted header of a preset version this build
    // knows, and word 0 must count 5 words at least and no more than the file
    // holds; then the state is loaded under the lock-flag handshake, the
    // program name becomes the file name without extension, and when the file's
    // folder is the name of a bank (exact bytes), that bank and the file's
    // place in it become the current bank and program and the host is told. 1
    // on success, 0 when anything was refused (the previous state stays).
    int load(char* path);
    // [main] Saves the current state as a preset file named after the program
    // (the file name without extension becomes the program name); with a null
    // path asks for one with the save dialog, which proposes the program name
    // ("empty" when there is none; a cancel, "EMPTY" or a path shorter than 2
    // characters saves nothing). The file is replaced only when
    // it was written whole; otherwise "saving preset to %s failed" shows, the
    // old file and the program name stay. A saved file's folder bank is
    // rescanned (the whole preset folder when no bank has that name) and
    // selects bank and program as a load does. True when the file was written.
    bool save(char* path);
    // [main] Writes the learned controller map into a controller-map file (the
    // save dialog with null). A file that cannot be written is left as it was,
    // without a message.
    void exportMidiCCMap(char* path);
    // [main] Reads a controller-map file (the open dialog with null) into the
    // learned lists; a file of a newer version shows "midi map was written with
    // a newer version of %s" and changes nothing.
    void importMidiCCMap(char* path);
    // [main] Lets the user pick the preset folder; when one was chosen it is
    // stored under "presetpath", copied into path (kPresetPathSize bytes, cut
    // to fit; null: not copied) and scanned into banks, the program count
    // becomes the current bank's number of presets, the host is told, and the
    // answer is true.
    bool choosePresetDir(char* path);
    // [main] Copies the preference "presetpath" (n = 0) or "presetpath" + n
    // into path (kZMPreferenceTextSize bytes at least); empty when it is
    // missing.
    void getPresetDir(char* path, int n);
    // [main] Presets of the current bank.
    int getNumPresets();
    // [main] Scans the preset folder (preference "presetpath") into banks
    // again.
    void rescanBankManager() override;
    // [main] Steps to program program of the current bank: loads that preset
    // (quietly, under the handshake) and takes its name; past the bank's end to
    // the first preset of the next bank (or bank 0), below 0 to the last preset
    // of the previous bank (from bank 0: of the last bank that holds presets).
    // A step into empty banks loads nothing and leaves program 0. A load that
    // is refused, or that cannot hold the audio thread off, changes nothing.
    void setProgram(VstInt32 program) override;
    // [main] Program 0 or -1: the program name; otherwise the name of that
    // preset of the current bank, cut to 64 characters, or "empty". Buffers of
    // kVstStringBufferSize bytes.
    void getProgramName(char* name) override;
    // [main] Index -1: the program name; otherwise the name of that preset of
    // the current bank, or "empty". Always true.
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* name) override;

    // ---- Further operations.
    // [any] Starts or stops the internal clock: stop fades the lanes out;
    // start, when the clock is not yet running or RetrigManualClock is set,
    // restarts the clock at 0 with the lanes faded in, or, while a MIDI program
    // slot is pending, marks the restart for after its load. From the main
    // thread the request waits for the next block.
    void manualStartStop(bool run);
    // [audio] Forwards to processReplacing.
    void process(float** inputs, float** outputs, int sampleFrames);
    // [main] Nothing to do; 0.
    int fxIdle();
    // [main] Makes program the current program number without loading anything.
    void setProgramVar(int program);
    // [main] value x 100 written with "%3.2f " into a buffer of
    // kVstStringBufferSize bytes.
    void getParameterDisplayByValue(int index, float value, char* text);
    // [main] 0.
    VstInt32 offlineNotify(VstAudioFile* files, VstInt32 numFiles, bool start) override;

    // [main] The editor; null only during destruction.
    ZMUniClientEditor* getUniEditor() const { return systemInfo.editor; }

    // ---- Members, in construction order.
    ZMMidiQueue eventQueue;                      // events waiting for their sample position
    bool eventsAwaitBlock = false;               // audio thread: a host list was queued and no block has run since
    std::vector<int> noteLists[kNumLearnLists];  // parameters learned on each note
    std::vector<int> controllerLists[kNumLearnLists];  // parameters learned on each controller
    std::vector<int> pressureList;                     // parameters learned on channel pressure
    int midiLearnTarget;                               // parameter the next note or controller is learned for; -1 none
    std::string programName;                           // name of the current program
    ZMMemoryManager memoryManager;
    ZMBPMChangeManager tempoClients;
    QXSystemInfo systemInfo;
    ZMDryWetMixer mainMixer;  // the Mix and Bypass of the whole plug-in
    ZMGridwarpEngine engine;
    ZMMidiRemoteManager remoteManager;                // built empty; nothing registers with it
    ZMChunk hostChunk;                                // the state handed to the host
    int currentBank;                                  // preset bank that host program numbers address
    std::unique_ptr<ZMChunkBankManager> bankManager;  // the preset banks; null only while built or torn down
    float parameterValues[kNumParams];                // read and written through std::atomic_ref
    double clockPosition;                             // internal clock, quarter notes
    double clockIncrement;                            // quarter notes per sample of the internal clock
    int playRemoteNote;             // note that starts and stops the internal clock; -1 none, -2 being learned
    float hostSync;                 // 1.0 steps follow the host's transport, 0.0 the internal clock
    ZMArray<float> workBufferLeft;  // left and right copy of each piece of a block
    ZMArray<float> workBufferRight;
    UndoManager undoList;       // the editor's undo commands (main thread)
    ZMMidiPrgList programList;  // the 128 MIDI program slots
    float programChanges;       // 1.0 when MIDI program changes are obeyed
    float octaveOffset;         // octaves subtracted from a note before it selects a program slot
    int loadCounter;            // raised by every state load
    int presetFileCount = 0;    // raised by every preset saved or loaded whole (files, program steps); main thread
    int heldSlotNote;           // program slot of the note held last; -1 none
    int AutoSoloUser;
    int heldTriggerNote;    // play-remote note currently held; -1 none
    int pendingSlot;        // MIDI program slot to load after the fade-out; -1 none
    int deferredSlot = -1;  // program slot selected while a save read the state; -1 none
    int randomizeCount;     // raised by every randomisation through parameters 3 to 9
    int MIDIIgnoresTempo;
    int MIDIIgnoresMix;
    int CCRecallLock;
    int RetrigManualClock;
    bool restartAfterLoad;               // start the internal clock from 0 once the pending slot is loaded
    bool clockRunning;                   // the internal clock runs
    bool underOwnHost;                   // the host is one of the maker's own
    bool storeKeyHeld;                   // the editor's store key is held
    bool redrawRequested;                // the editor redraws fully at its next idle
    bool lastLoadFromMidi;               // the last state load came from a MIDI program slot
    std::atomic<bool> inProcess;         // a block is being processed (audio thread)
    std::atomic<bool> lockFlag;          // the main thread holds the audio thread off
    std::atomic<bool> listsBeingEdited;  // the learned lists are being rewritten
    // Raised while the main thread reads the learned lists for a save; a
    // learn on the audio thread then waits for a later event.
    std::atomic<bool> learnedListsReading{false};
    // Raised while the main thread reads the state for a save; a program-slot
    // load on the audio thread then waits for a later block (or piece).
    std::atomic<bool> stateReading{false};
    // Raised by the audio thread while it applies a program-slot load; a save
    // that has raised stateReading waits for it to clear before it reads.
    std::atomic<bool> slotLoadApplying{false};
    // Program slot whose name becomes the program name at the next
    // applySlotProgramName; -1 none. Written by the audio thread.
    std::atomic<int> slotProgramName{-1};
    // Raised by a load on the audio thread: the host is still to be asked to
    // read the parameters again (publishPendingParameters).
    std::atomic<bool> parametersRepublishPending{false};

private:
    friend class ZMUniClientEditor;

    // Requests of the internal clock, handed from the main thread to the
    // next block.
    enum ClockRequest : int {
        kClockNoRequest = 0,
        kClockStop,         // parameter 0 off
        kClockStart,        // parameter 0 on
        kClockManualStop,   // manualStartStop(false)
        kClockManualStart,  // manualStartStop(true)
    };

    // The value-taking part of syncParametersToState, without asking the
    // host. Thread of the caller.
    void storeValuesInForce();
    // One tempo pass of the constructor: the tempo with its derived values,
    // the step buffers, then every tempo client; the step length itself is
    // not recomputed.
    void tempoPass(double bpm);
    // Fits the four block buffers to n samples (see setBlockSize) without
    // the handshake. Thread that owns the buffers' use.
    void fitBlockBuffers(VstInt32 n);
    // True on the thread inside this object's processReplacing.
    bool onAudioThread() const;
    // [any] Applies a clock request now when on the audio thread, else leaves
    // it for the next block.
    void requestClock(ClockRequest request);
    // [audio]
    void applyClockRequest(int request);
    void startClock();
    void stopClock();
    // [audio] Takes out and applies every first event whose delay is below 1;
    // answers the delay of the first remaining one, or kNoEvent.
    int takeDueEvents() { return eventQueue.empty() ? kNoEvent : takeQueuedEvents(); }
    // takeDueEvents with at least one event queued.
    int takeQueuedEvents();
    // [audio] Applies the queued events of a host list whose block never ran,
    // in order, inside the lock-flag handshake; false, with the events left
    // queued, when the main thread holds the audio thread off.
    bool applyStaleEvents();
    // [audio] The pending-slot step; d is cut to the fade's remaining samples
    // while it runs.
    void pendingSlotStep(int& d) {
        if (pendingSlot >= 0)
            pendingSlotWork(d);
    }
    // pendingSlotStep with a slot pending.
    void pendingSlotWork(int& d);
    // [audio] Host sync: lanes faded out by a transport stop fade in again at
    // the sample where the fade-out has ended (d is cut to it while it runs),
    // wherever the host's blocks begin.
    void syncFadeStep(int& d);
    // [audio] Loads a MIDI program slot (tells the probe, then
    // loadProgramSlotState) and hands its name over for applySlotProgramName.
    // Call only between beginSlotLoad answering true and endSlotLoad.
    void loadProgramSlot(int slot);
    // [audio] Raises slotLoadApplying, then reads stateReading (in this order,
    // both sequentially consistent): false, with the flag cleared again, while
    // a save reads the state; the load must then wait.
    bool beginSlotLoad();
    // [audio] Clears slotLoadApplying.
    void endSlotLoad();
    // [audio] The program-slot selection of loadMIDIRemote for a slot holding a
    // state: at once within a running sequence, after the fade-out on the
    // internal clock with RetrigManualClock; a load that meets a save is
    // deferred (deferredSlot, or pendingSlot with the lanes faded out).
    void selectProgramSlot(int slot);
    // [audio] Before the due events of a block or piece. Selects the deferred
    // slot again once no save reads the state.
    void deferredSlotStep() {
        if (deferredSlot >= 0)
            selectDeferredSlot();
    }
    // deferredSlotStep with a slot deferred.
    void selectDeferredSlot();
    void sleepForLock();

    // ---- MIDI handling.
    // [audio]
    void midiNoteOn(int note, int velocity);
    void midiNoteOff(int note);
    void midiController(int controller, int value);
    void midiPressure(int value);
    // The learn of a note or controller: removes the parameter from the
    // first note list holding it and from every controller list, then
    // appends it to list. False when the lists are being edited or saved
    // elsewhere (nothing changed).
    bool learnInto(int parameter, std::vector<int>& list);
    // Semitones subtracted from a note before it selects a program slot.
    int slotNoteOffset();
    // Samples left in the longest lane run now playing.
    int samplesLeftInRun() const;

    // ---- The state chunk as program slots and the editor's timer use it (through the state hook while one is set).
    // [audio] Loads program slot slot's state as a quiet MIDI load: load(slot's
    // chunk, false, true, true). 0 for a slot without a state.
    int loadProgramSlotState(int slot);
    // [main] From the editor's timer. Writes the current state in file form:
    // save(chunk, false). True when the chunk holds it.
    bool saveStateForProgramSlot(ZMChunk& chunk);
    // [main] From the editor's timer. Loads the editor's deferred chunk:
    // load(chunk, false, false, false).
    int loadDeferredState(ZMChunk& chunk);

    // ---- Presets (ZMUniClientPresets.cpp).
    // [main] Constructor steps: the bank manager, the "Default" preset (unless
    // under the maker's own host), current bank 0 and the folder scan.
    void startPresets();
    // The preference "presetpath"; empty when it is missing.
    std::string presetFolder() const;
    // Loads a preset file whose path was given or chosen.
    int loadPresetFile(const std::string& path);
    // Writes the state as the preset file path.
    bool savePresetFile(const std::string& path);
    // Makes the preset named name the current program when bank holds it,
    // and tells the host.
    void selectProgramInBank(long bank, const std::string& name);
    // Loads a bank entry as a host program change; true when it loaded.
    bool loadProgramEntry(ZMChunkEntry& entry);
    // The state chunk's loader and writer (or the state hook standing in).
    int loadState(ZMChunk& chunk, bool fromHost, bool quiet, bool fromMidi);
    bool saveState(ZMChunk& chunk, bool hostForm);

    // ---- State chunk internals (ZMUniClientState.cpp).
    // A controller map read in full before it replaces the learned lists.
    struct LearnedLists;
    // Reads a map into lists; false when it runs past the end.
    static bool readMidiCCMap(ZMChunk& chunk, LearnedLists& lists);
    // [main, handshake] Swaps lists in (the old lists are left in it) and
    // empties the pressure list.
    void applyMidiCCMap(LearnedLists& lists);
    // [main] At construction. Reads the default program list of the
    // program-list folder, when there is one.
    void loadDefaultProgramList();

    // [audio] Where the host's position should be at the next block while its
    // transport plays on: hosts give positions rounded to their own ticks, and
    // a position within half a sample of this one is taken to be it, so that
    // step boundaries fall on the same samples however the host cuts its
    // blocks.
    double expectedHostPosition = 0.0;
    bool hostPositionTracked = false;

    std::atomic<int> clockRequest{kClockNoRequest};
    int lockDepth = 0;  // nested lockAudio calls (main thread)
    LockSleep lockSleep = nullptr;
    void* lockSleepContext = nullptr;
    LockHook lockHook = nullptr;
    void* lockHookContext = nullptr;
    ZMUniClientProbe* audioProbe = nullptr;
    ZMUniClientStateHook* stateHook = nullptr;
};
